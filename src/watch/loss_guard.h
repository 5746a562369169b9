#pragma once
// Telling an accident from work: an automatic version that finds a large share of the project
// deleted or emptied, without new files in their place, keeps the version before it.
//
// Thresholds: at least kLossMinFiles files lost, at least kLossSharePercent of the files the
// version before held, and at most one new file for every four lost. So `rm -rf src` or an
// editor emptying a folder's files trips it, while a branch switch or a moved folder (files
// deleted and as many added) and the deletions of everyday work do not. A false alarm costs
// one version kept from pruning.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "store/snapshot.h"
#include "watch/manager.h"

namespace kestrova {

inline constexpr int64_t kLossMinFiles = 10;
inline constexpr int64_t kLossSharePercent = 30;

// Whether losing `lost` of `before` files while `added` new ones appeared is a mass loss.
bool IsMassLoss(int64_t before, int64_t lost, int64_t added);

// The version of `backupDir` before `now` (its newest version) when `now` found a mass loss:
// files deleted, and files that held content there and are empty now.
Result<std::optional<LossKept>> FindMassLoss(const std::string& backupDir, const Snapshot& now);

}  // namespace kestrova
