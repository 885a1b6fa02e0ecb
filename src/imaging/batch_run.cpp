#include "imaging/batch_run.h"

#include <filesystem>
#include <system_error>

#include "imaging/cut_and_fit.h"
#include "imaging/file_system.h"
#include "imaging/paths.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

// The format a source's kind is written in when the options choose none.
std::optional<ResultFormat> TableFormat(std::string_view kind) {
  const FileKindEntry* entry = FileKindFor(kind);
  if (!entry) return std::nullopt;
  return entry->resultFormat;
}

std::string_view ExtensionOf(ResultFormat format) { return EntryOfFormat(format).extensions.front(); }

// A JPEG result always gets the lower-case ".jpg"; a BMP or PNG source written
// in its own format keeps its name, letter case and all.
bool KeepsItsName(ResultFormat tableFormat, ResultFormat written) {
  return tableFormat == written && written != ResultFormat::Jpeg;
}

// Only a chosen output folder can lead a result back onto its own source.
bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), error) && !error;
}

void WriteResult(const WorkBitmap& bitmap, ResultFormat format, const std::string& path) {
  EntryOfFormat(format).write(bitmap, path);
}

}  // namespace

std::string OutputFolder(std::string_view entry, const BatchOptions& options) {
  if (options.outputFolder) {
    std::string folder = *options.outputFolder;
    if (folder.empty() || !IsPathSeparator(folder.back())) folder += SeparatorUsedIn(folder);
    return folder;
  }
  const std::string_view directory = entry.substr(0, FileNameStart(entry));
  return std::string(directory) + "new files" + SeparatorUsedIn(directory);
}

std::optional<ResultFormat> ResultFormatFor(std::string_view entry, const BatchOptions& options) {
  const std::optional<ResultFormat> table = TableFormat(FileKind(entry));
  if (!table) return std::nullopt;
  return options.format.value_or(*table);
}

std::optional<std::string> OutputName(std::string_view entry, const BatchOptions& options) {
  const std::optional<ResultFormat> written = ResultFormatFor(entry, options);
  if (!written) return std::nullopt;
  std::string_view fileName = entry.substr(FileNameStart(entry));
  std::string name = OutputFolder(entry, options);
  if (KeepsItsName(*TableFormat(FileKind(entry)), *written)) return name += fileName;
  fileName.remove_suffix(FileKind(entry).size());
  return name.append(fileName).append(ExtensionOf(*written));
}

BatchReport RunBatch(const std::vector<std::string>& entries, SettingsSource& settings,
                     Notifier& notifier, const BatchOptions& options, BatchProgress* progress) {
  BatchReport report;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::string& entry = entries[index];
    if (progress) progress->EntryStarted(index, entries.size(), entry);
    // The folder comes first, before the entry itself is looked at; a failure
    // shows when the result is written.
    const std::string folder = OutputFolder(entry, options);
    if (!IsExistingDirectory(folder)) CreateOneDirectory(folder);
    if (!IsExistingFile(entry)) {
      if (progress) progress->EntrySkipped(index, entry);
      report.notWritten.push_back(entry);
      continue;
    }
    WorkBitmap bitmap;
    SourceSize sourceSize;
    const std::optional<std::string> outputName = OutputName(entry, options);
    if (!CutAndFit(entry, &bitmap, sourceSize, settings, notifier) || !outputName) {
      report.notWritten.push_back(entry);
      continue;
    }
    if (IsSameFile(*outputName, entry)) {
      notifier.ShowMessage("The result would replace its own source: \"" + entry + "\"");
      report.notWritten.push_back(entry);
      continue;
    }
    WriteResult(bitmap, *ResultFormatFor(entry, options), *outputName);
    ++report.written;
  }
  return report;
}

}  // namespace crovanta
