#pragma once
// One JPEG decoded by two processors in a pipeline. Entropy decoding (reading
// the file's Huffman-coded coefficients) is about half of a baseline decode,
// and the rest (inverse DCT, upsampling, colour conversion, the grey levels'
// dithering) needs nothing but the coefficients. So one decoder only
// entropy-decodes, on a thread and a spare processor of its own, one row of
// MCUs after another into a small ring; a second decoder, on the caller's
// thread, turns each row of coefficients into rows of pixels.
//
// Both are the library's own decoders in its buffered-image mode, where those
// two halves are apart already: the first runs only the input side; the second
// runs only the output side, its coefficient arrays replaced by the ring (the
// library reaches them through its memory manager's methods, which are ours to
// set). Both start from the header the file's first decoder read, kept in
// memory; the entropy decoder then reads the file's scan from the same open
// file, while the second decoder is given one-code Huffman tables and an end
// marker right after the scan header, so that its input side costs nothing.
// Every pixel is then made by the very code of the one-decoder decode from the
// very coefficients: the same picture to the byte
// (tests/imaging/formats/jpeg_parallel_decode_test.cpp).
//
// That holds only while the library asks for the coefficients as checked here:
// one array per component of the frame's sizes, each row of MCUs once, in
// order. A library that asks otherwise costs time, never a picture: before the
// file's decoder is touched, and once per process on a small picture of our
// own decoded both ways, staging is checked, and turned off for the rest of
// the run on any difference; a difference met halfway hands the read to one
// decoder (OpenedJpeg::ReadRows).
#include <vector>

#include "imaging/formats/jpeg_decoder.h"
#include "imaging/processor_share.h"

namespace crovanta {

// Whether a picture of this plan is decoded in two stages when a processor is
// idle under policy: a single-scan Huffman-coded file, with enough rows of
// MCUs, and wide and large enough, for the second thread to pay for its start.
bool WorthDecodingInStages(const JpegPlan& plan, const DecodePolicy& policy);

// An idle processor for the entropy decoding of a picture worth it, or none.
SpareProcessor ProcessorForStages(const JpegPlan& plan, const DecodePolicy& policy);

// When processor was taken (or jpeg's policy asks for stages), moves jpeg's entropy
// decoding to a thread of its own (or, when no thread can start, to the
// caller's thread as rows are asked for) and starts decoding: jpeg's rows then
// come from the pixel decoder. false, with jpeg as it was, when the picture is
// not decoded in stages.
bool StartDecodingInStages(OpenedJpeg& jpeg, SpareProcessor processor);

// Whether the header declares a frame that stages may decode: baseline or
// extended sequential, Huffman-coded, 8-bit samples (SOF0 or SOF1). Lossless,
// progressive, arithmetic-coded and 12-bit frames are decoded by one decoder.
bool IsStageableFrame(const std::vector<JOCTET>& header);

// Whether trap holds the error of a library that asked for coefficients
// otherwise than the stages expect.
bool IsStagingFault(const JpegErrorTrap& trap);

// Whether this process's library decodes in stages exactly the picture one
// decoder makes: checked on the first call, once per process, on a small
// picture of our own decoded both ways (with the library's requests made to
// arrive as distortion says: tests), and only read afterwards.
bool StagingSoundInThisProcess();
bool StagingPassesSelfCheck(JpegRequestDistortion distortion = JpegRequestDistortion::None);

}  // namespace crovanta
