/*
 * Maps a failure to a sentence for the user: errorSentence gets the kind from KindOf, and
 * kindSentence looks it up in a fixed table by linear search.
 */
#include "gui/widgets/error_text.h"

#include <array>
#include <utility>

namespace kestrova::gui {

QString kindSentence(ErrorKind kind) {
  // The size must match the rows: more rows do not compile, and fewer would leave entries with a
  // null sentence. The first row must stay kOther, as its sentence doubles as the fallback below.
  static const std::array<std::pair<ErrorKind, const char*>, 24> kSentences{{
      {ErrorKind::kOther, "操作失败，请查看详细信息。"},
      {ErrorKind::kStopped, "操作已取消。"},
      {ErrorKind::kBusy, "项目正被其他操作占用，请稍后再试。"},
      {ErrorKind::kNotFound, "找不到要操作的项目、版本或文件，可能已被删除。"},
      {ErrorKind::kAlreadyExists, "已有同名项目，请换一个名称。"},
      {ErrorKind::kNotEmpty, "目标文件夹不是空的。"},
      {ErrorKind::kNoUpdateServer, "未配置更新服务器，无法检查更新。"},
      {ErrorKind::kRequired, "项目名称和项目目录不能为空。"},
      {ErrorKind::kInvalidName, "项目名称不能包含“/”、“\\”或“..”。"},
      {ErrorKind::kRelativePath, "请填写完整的绝对路径（例如 /home/me/code），不能用相对路径。"},
      {ErrorKind::kNotAFolder, "项目目录不存在或不是文件夹。"},
      {ErrorKind::kInBackupRoot, "项目目录不能是备份目录，也不能位于备份目录之内或包含备份目录。"},
      {ErrorKind::kBackupPlace, "备份位置与其他项目的目录或备份重叠，无法使用。"},
      {ErrorKind::kOverlapsProject, "该目录与已有项目的目录重叠。"},
      {ErrorKind::kOutOfRange, "填写的数值超出允许范围。"},
      {ErrorKind::kFormatHeld, "备份目录中已有另一种存储格式的版本，请先转换存储格式。"},
      {ErrorKind::kUpdateHandOver, "更新失败，请手动下载更新。"},
      {ErrorKind::kPermissionDenied, "没有权限写入或读取备份目录或项目目录。"},
      {ErrorKind::kNameTooLong, "文件名或路径太长，系统无法保存。"},
      {ErrorKind::kPathBlocked, "备份目录中有文件占据了文件夹的位置（或相反），无法写入。"},
      {ErrorKind::kNoSpace, "磁盘空间不足。"},
      {ErrorKind::kReadOnly, "备份所在的磁盘是只读的。"},
      {ErrorKind::kMissing, "需要的文件或文件夹不存在（可能已被移动或删除）。"},
      {ErrorKind::kOutsideProject, "文件路径不在项目目录内。"},
  }};
  for (const auto& [k, sentence] : kSentences) {
    if (k == kind) return QString::fromUtf8(sentence);
  }
  // A kind without a row gets the general sentence, so the result is not empty.
  return QString::fromUtf8(kSentences[0].second);
}

QString errorSentence(const Error& error) { return kindSentence(KindOf(error)); }

}  // namespace kestrova::gui
