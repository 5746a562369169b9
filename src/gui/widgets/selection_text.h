#pragma once
// Why a file is or is not backed up, in the window's words: one sentence per reason a scan
// gives, with the name, extension, pattern, folder or git rule it names.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "service/service_types.h"

namespace kestrova::gui {

// "已选择：扩展名 .go", "已排除：扩展名 “.mod” 未选择", "已排除：大于 50 MB"; `maxFileMB` is the
// size limit of the rules that decided.
QString selectionSentence(const SelectionDecision& decision, int64_t maxFileMB);

// "src/main.go — 已选择：扩展名 .go"; a path that could not be decided gets the sentence of its
// kind of failure ("找不到…" for one gone from the folder).
QString explanationText(const PathExplanation& explanation, int64_t maxFileMB);

// "可能包含密钥：.env、id_rsa（备份不加密）"; past a few names, how many more there are. Empty
// for no names.
QString possibleSecretsText(const std::vector<std::string>& relPaths);

}  // namespace kestrova::gui
