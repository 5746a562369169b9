#pragma once
// The words the file history view and the version comparisons use for what the service
// reports: changes, sizes, where git stood, whether a found file still exists.

#include <QString>
#include <optional>

#include "service/service_types.h"

namespace kestrova::gui {

// "新增", "修改", "删除", "重新创建".
QString fileChangeText(FileChange change);
// "main · a1b2c3d · 3 个未提交"; "分离 HEAD · a1b2c3d" when detached; empty without context.
QString gitContextText(const std::optional<GitContext>& git);
// "已删除" for a file the project folder no longer holds, else "存在".
QString foundFileState(const FoundFile& file);
// Why a difference shows no lines ("二进制文件，无法逐行比较" …); empty for text.
QString contentKindNote(const FileDifference& difference);
// "+3 / -1" over the difference's lines; the note above for binary and too-large files.
QString lineCountText(const FileDifference& difference);
// "UTF-8" or "GB18030".
QString encodingName(TextEncoding encoding);

}  // namespace kestrova::gui
