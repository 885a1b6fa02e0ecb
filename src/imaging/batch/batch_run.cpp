#include "imaging/batch/batch_run.h"

#include <filesystem>
#include <system_error>

#include "imaging/fit/cut_and_fit.h"
#include "imaging/files/file_system.h"
#include "imaging/files/result_file_os.h"
#include "imaging/files/temp_file_names.h"
#include "imaging/formats/exif_orientation.h"
#include "imaging/formats/image_files.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/read_damage.h"
#include "imaging/formats/row_writer.h"
#include "imaging/image_error.h"
#include "imaging/files/paths.h"
#include "imaging/batch/streamed_result.h"
#include "imaging/fit/orient_picture.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

std::string_view ExtensionOf(ResultFormat format) { return EntryOfFormat(format).extensions.front(); }

// A JPEG result always gets the lower-case ".jpg"; a BMP or PNG source written
// in its own format keeps its name, letter case and all.
bool KeepsItsName(const FileKindEntry& kind, ResultFormat written) {
  return kind.ownFormat == written && written != ResultFormat::Jpeg;
}

// Only a chosen output folder can lead a result back onto its own source.
bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), error) && !error;
}

// The finished picture written beside its target, as the format's whole-picture
// writer would write it.
std::unique_ptr<ResultFile> WriteWholePicture(const WorkBitmap& bitmap, ResultFormat format,
                                              std::shared_ptr<const OpenFolder> folder,
                                              const std::string& path) {
  if (format != ResultFormat::Bmp && bitmap.IsEmpty()) throw EmptyPictureError(path);
  auto file = std::make_unique<ResultFile>(std::move(folder), path);
  WriteRows(bitmap, *EntryOfFormat(format).writeRows(*file, LayoutOf(bitmap)));
  file->Close();
  return file;
}

// How a source must be turned to stand upright: only JPEG files carry Exif,
// and only when asked; everything else is taken as stored.
ExifOrientation SourceOrientation(const std::string& entry, const EntryPlan& plan,
                                  const BatchOptions& options) {
  if (!options.autoOrient || !plan.kind || plan.kind->ownFormat != ResultFormat::Jpeg) {
    return ExifOrientation::Upright;
  }
  return ExifOrientationOfFile(entry);
}

// The conversion of a classic kind's profile to sRGB, when asked for and the
// file carries a profile that is not sRGB's.
std::optional<SrgbConversion> SourceConversion(const std::string& entry, const EntryPlan& plan,
                                               const BatchOptions& options) {
  if (!options.convertToSrgb || !plan.kind || !plan.kind->readColour) return std::nullopt;
  return SrgbConversion::For(plan.kind->readColour(entry));
}

// The whole picture read, in sRGB when it must be, turned upright when it must
// be (the edges are those of the picture as it is meant to be seen), then cut
// and fitted.
bool CutAndFitWhole(const std::string& entry, const EntryPlan& plan, ExifOrientation orientation,
                    const std::optional<SrgbConversion>& conversion, WorkBitmap& output,
                    SettingsSource& settings, Notifier& notifier) {
  WorkBitmap picture;
  if (!ReadImageOfKind(plan.kind, entry, picture, notifier)) return false;
  if (conversion) conversion->Apply(picture);
  if (orientation != ExifOrientation::Upright) picture = OrientPicture(picture, orientation);
  return CutAndFitPicture(std::move(picture), output, settings, notifier);
}

// The output folder is made first, before the entry itself is looked at; a
// failure shows when the result is written.
std::string MakeOutputFolder(const std::string& folder) {
  if (IsExistingDirectory(folder) || !CreateOneDirectory(folder)) return "";
  return folder;
}

// A folder "new files" may have been made by anyone who can write beside the
// source; the folder the user chose is the user's, links and all.
std::shared_ptr<const OpenFolder> OpenResultFolder(const EntryPlan& plan, const BatchOptions& options) {
  return std::make_shared<const OpenFolder>(
      plan.outputFolder, options.outputFolder ? FinalLink::Follow : FinalLink::Refuse);
}

// Why the result may not take its place: it would be its own source, or another
// source of the run. Nothing when it may.
std::optional<std::string> SourceInTheWay(const std::string& entry, const OpenFolder& folder,
                                          const std::string& outputName, const BatchOptions& options) {
  const std::optional<FileIdentity> target = IdentityIn(folder, FileNameOf(outputName));
  if (!target) return std::nullopt;
  if (target == IdentityOfFile(entry) || IsSameFile(outputName, entry)) {
    return "The result would replace its own source: \"" + entry + "\"";
  }
  if (options.runSources && options.runSources->count(*target) != 0) {
    return "The result would replace another source of this run: \"" + outputName + "\"";
  }
  return std::nullopt;
}

// The files a result waiting for its turn must still not replace.
std::shared_ptr<const FileIdentities> KeptClear(const std::string& entry, const BatchOptions& options) {
  if (options.runSources) return options.runSources;
  auto own = std::make_shared<FileIdentities>();
  if (const std::optional<FileIdentity> identity = IdentityOfFile(entry)) own->insert(*identity);
  return own;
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

namespace {

// The plan as the entry's name decides it, without asking the file system;
// only a kind stored in more than one way (WebP) has its header looked at.
EntryPlan PlanByName(std::string_view entry, const BatchOptions& options) {
  EntryPlan plan;
  plan.outputFolder = OutputFolder(entry, options);
  const std::string kind = FileKind(entry);
  const FileKindEntry* table = FileKindFor(kind);
  plan.kind = table;
  if (!table) return plan;
  plan.format = options.format ? *options.format : DefaultResultFormat(*table, std::string(entry));
  std::string_view fileName = entry.substr(FileNameStart(entry));
  std::string name = plan.outputFolder;
  if (KeepsItsName(*table, *plan.format)) {
    name += fileName;
  } else {
    fileName.remove_suffix(kind.size());
    name.append(fileName).append(ExtensionOf(*plan.format));
  }
  plan.outputName = std::move(name);
  return plan;
}

}  // namespace

EntryPlan PlanEntry(std::string_view entry, const BatchOptions& options) {
  return PlanByName(entry, options);
}

std::optional<std::string> OutputName(std::string_view entry, const BatchOptions& options) {
  return PlanByName(entry, options).outputName;
}

std::shared_ptr<const FileIdentities> IdentitiesOf(const std::vector<std::string>& entries) {
  auto identities = std::make_shared<FileIdentities>();
  for (const std::string& entry : entries) {
    if (const std::optional<FileIdentity> identity = IdentityOfFile(entry)) identities->insert(*identity);
  }
  return identities;
}

namespace {

PreparedEntry PrepareEntryRead(const std::string& entry, const EntryPlan& plan,
                               CutSettings& settings, Notifier& notifier,
                               const BatchOptions& options) {
  PreparedEntry prepared;
  prepared.createdFolder = MakeOutputFolder(plan.outputFolder);
  if (!IsExistingFile(entry)) {
    prepared.outcome = PreparedEntry::Outcome::Skipped;
    return prepared;
  }
  std::shared_ptr<const OpenFolder> folder;
  std::optional<std::string> sourceInTheWay;
  if (plan.outputName) {
    folder = OpenResultFolder(plan, options);
    if (folder->IsLink()) {
      notifier.ShowMessage(LinkNotFolderText(folder->Path()));
      return prepared;
    }
    if (folder->IsOpen()) sourceInTheWay = SourceInTheWay(entry, *folder, *plan.outputName, options);
  }
  const ExifOrientation orientation = SourceOrientation(entry, plan, options);
  const std::optional<SrgbConversion> conversion = SourceConversion(entry, plan, options);
  // The result's rows straight from the source's, when the source allows it;
  // a result that would replace a source takes the path that says so, and a
  // picture to be converted to sRGB is read whole, as an oriented one is.
  // An entry with an output name has its kind in the table.
  // A streamed read holds its decoder's room in the read budget (a progressive
  // JPEG's coefficients can be most of it) while it lasts.
  if (plan.outputName && plan.kind->openRows && orientation == ExifOrientation::Upright &&
      !conversion && !sourceInTheWay) {
    const SharedReadBudget streamedRead;
    prepared.result = StreamResultIn(folder, entry, *plan.outputName, EntryOfFormat(*plan.format).writeRows,
                                     settings, options.streaming,
                                     options.openRows ? options.openRows : plan.kind->openRows);
    if (prepared.result) {
      prepared.result->KeepClearOf(KeptClear(entry, options));
      prepared.outcome = PreparedEntry::Outcome::Ready;
      return prepared;
    }
  }
  // The whole picture in memory: its room in the read budget is shared with
  // the other workers' until this entry's result is written. A picture turned
  // upright is held twice for a moment, the stored one and the upright one.
  const SharedReadBudget wholePictureRead(orientation == ExifOrientation::Upright ? 1 : 2);
  WorkBitmap bitmap;
  if (!CutAndFitWhole(entry, plan, orientation, conversion, bitmap, settings, notifier) ||
      !plan.outputName) {
    return prepared;
  }
  if (sourceInTheWay) {
    notifier.ShowMessage(*sourceInTheWay);
    return prepared;
  }
  prepared.result = WriteWholePicture(bitmap, *plan.format, folder, *plan.outputName);
  prepared.result->KeepClearOf(KeptClear(entry, options));
  prepared.outcome = PreparedEntry::Outcome::Ready;
  return prepared;
}

}  // namespace

PreparedEntry PrepareEntry(const std::string& entry, const EntryPlan& plan, CutSettings& settings,
                           Notifier& notifier, const BatchOptions& options) {
  const ReadDamage damage;
  PreparedEntry prepared = PrepareEntryRead(entry, plan, settings, notifier, options);
  prepared.damage = damage.Notes();
  return prepared;
}

PreparedEntry PrepareEntry(const std::string& entry, SettingsSource& settings, Notifier& notifier,
                           const BatchOptions& options) {
  CutSettings taken(settings);
  PreparedEntry prepared;
  try {
    prepared = PrepareEntry(entry, PlanEntry(entry, options), taken, notifier, options);
  } catch (...) {
    if (taken.FilledIn()) settings.SetNewValueText(*taken.FilledIn());
    throw;
  }
  if (taken.FilledIn()) settings.SetNewValueText(*taken.FilledIn());
  return prepared;
}

}  // namespace crovanta
