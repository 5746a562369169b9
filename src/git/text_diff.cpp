/*
 * Compares two texts in memory with libgit2 and copies the outcome into plain hunks and lines.
 * DiffTexts walks the patch hunk by hunk, and lineOf converts each line that isContentLine lets
 * through. The library's hunk and line pointers belong to the patch, so everything is copied
 * before its handle goes.
 */
#include "git/text_diff.h"

#include "git/libgit2.h"

namespace kestrova::git {
namespace {

Result<DiffLine> lineOf(const git_diff_line& line) {
  DiffLine out;
  out.Origin = line.origin;
  out.OldNumber = line.old_lineno;
  out.NewNumber = line.new_lineno;
  std::string_view text(line.content, line.content_len);
  // Only the line feed is cut, so a "\r" before it stays in the text. A line without one can only
  // be the last of its side.
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
  } else {
    out.NoNewlineAtEnd = true;
  }
  out.Text = std::string(text);
  return out;
}

bool isContentLine(char origin) {
  return origin == GIT_DIFF_LINE_CONTEXT || origin == GIT_DIFF_LINE_ADDITION ||
         origin == GIT_DIFF_LINE_DELETION;
}

}  // namespace

// Turning "a\nb\n" into "a\nc\n" gives one hunk with both starts at 1, both counts at 2, and the
// lines " a", "-b", "+c".
Result<std::vector<DiffHunk>> DiffTexts(std::string_view before, std::string_view after,
                                        int contextLines) {
  EnsureLibraryReady();
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // Expects zero or more: the cast would make a negative number a huge count.
  options.context_lines = static_cast<uint32_t>(contextLines);
  // The caller has judged the contents to be text, also in encodings git would call binary.
  options.flags = GIT_DIFF_FORCE_TEXT;
  git_patch* raw = nullptr;
  if (const int code = git_patch_from_buffers(&raw, before.data(), before.size(), nullptr,
                                              after.data(), after.size(), nullptr, &options);
      code < 0) {
    return Fail(LibraryError("diff texts", code));
  }
  const PatchHandle patch(raw);
  std::vector<DiffHunk> hunks;
  if (!patch) return hunks;
  const size_t count = git_patch_num_hunks(patch.get());
  hunks.reserve(count);
  for (size_t h = 0; h < count; ++h) {
    const git_diff_hunk* hunk = nullptr;
    size_t lines = 0;
    if (const int code = git_patch_get_hunk(&hunk, &lines, patch.get(), h); code < 0) {
      return Fail(LibraryError("diff texts", code));
    }
    DiffHunk& out = hunks.emplace_back();
    out.OldStart = hunk->old_start;
    out.OldLines = hunk->old_lines;
    out.NewStart = hunk->new_start;
    out.NewLines = hunk->new_lines;
    // The count includes marker lines skipped below, so it is an upper bound.
    out.Lines.reserve(lines);
    for (size_t l = 0; l < lines; ++l) {
      const git_diff_line* line = nullptr;
      if (const int code = git_patch_get_line_in_hunk(&line, patch.get(), h, l); code < 0) {
        return Fail(LibraryError("diff texts", code));
      }
      // The markers of a missing last line feed are told by the line itself.
      if (!isContentLine(line->origin)) continue;
      TRY_ASSIGN(DiffLine text, lineOf(*line));
      out.Lines.push_back(std::move(text));
    }
  }
  return hunks;
}

}  // namespace kestrova::git
