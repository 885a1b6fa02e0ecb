#pragma once
// One JPEG decoded by two processors in a pipeline. Entropy decoding (reading
// the file's Huffman-coded coefficients) is about half of a baseline decode,
// and the rest (inverse DCT, upsampling, colour conversion, the grey levels'
// dithering) needs nothing but the coefficients. So the file's own decoder
// only entropy-decodes, on a thread and a spare processor of its own, one row
// of MCUs after another into a small ring; a second decoder, on the caller's
// thread, turns each row of coefficients into rows of pixels.
//
// Both are the library's own decoders in its buffered-image mode, where those
// two halves are apart already: the first runs only the input side; the second
// runs only the output side, its coefficient arrays replaced by the ring (the
// library reaches them through its memory manager's methods, which are ours to
// set). The second decoder reads the file's own header, with one-code Huffman
// tables put in before the scan and a scan of zero bits after it, so that its
// input side is cheap and whatever it decodes is dropped. Every pixel is then
// made by the very code of the one-decoder decode from the very coefficients:
// the same picture to the byte (tests/imaging/jpeg_parallel_decode_test.cpp).
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/processor_share.h"

namespace crovanta {

enum class JpegStageUse {
  WhenIdle,  // when a processor is idle and the picture is large enough
  Never,
  Always,             // tests: whatever the size and the other processors
  AlwaysOnOneThread,  // tests: the same, with the entropy decoding on the caller's thread
};

// The rule every decode follows; tests and benches change it.
JpegStageUse JpegStaging();
void SetJpegStaging(JpegStageUse use);

// Whether a picture of this plan is decoded in two stages when a processor is
// idle: a single-scan Huffman-coded file, large enough for the second thread
// to pay for its start.
bool WorthDecodingInStages(const JpegPlan& plan);

// An idle processor for the entropy decoding of a picture worth it, or none.
SpareProcessor ProcessorForStages(const JpegPlan& plan);

// When processor was taken (or tests ask for it), moves jpeg's entropy
// decoding to a thread of its own (or, when no thread can start, to the
// caller's thread as rows are asked for) and starts decoding: jpeg's rows then
// come from the pixel decoder. false, with jpeg as it was, when the picture is
// not decoded in stages. Raises ImageError when a decoder refuses to start.
bool StartDecodingInStages(OpenedJpeg& jpeg, SpareProcessor processor);

}  // namespace crovanta
