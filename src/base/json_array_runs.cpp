/*
 * Cuts a streamed JSON array at its top-level commas. Feed looks at each byte once, carrying
 * string, escape and depth state between calls, and passes a run to the callback before erasing
 * it. Finish gives the array's length once the closing bracket was met.
 */
#include "base/json_array_runs.h"

#include <utility>

namespace kestrova::json {

ArrayRunSplitter::ArrayRunSplitter(size_t runBytes, Run run)
    : runBytes_(runBytes), run_(std::move(run)) {}

Status ArrayRunSplitter::Feed(std::string_view piece) {
  if (ended_ || piece.empty()) return Ok();
  if (!started_) {
    if (piece.front() != '[') return Fail("not an array");
    started_ = true;
    dropped_ = 1;
    piece.remove_prefix(1);
  }
  pending_.append(piece);
  for (size_t i = scanned_; i < pending_.size(); ++i) {
    const char c = pending_[i];
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
      continue;
    }
    if (c == '"') {
      inString_ = true;
    } else if (c == '[' || c == '{') {
      ++depth_;
    } else if (c == ']' || c == '}') {
      if (depth_ > 0) {
        --depth_;
        continue;
      }
      if (c == '}') return Fail("unbalanced array");
      // Nothing between the brackets means no call, but a lone blank there still makes a run.
      if (i > 0) TRY(run_(std::string_view(pending_).substr(0, i)));
      ended_ = true;
      length_ = dropped_ + i + 1;
      pending_.clear();
      return Ok();
    } else if (c == ',' && depth_ == 0 && i >= runBytes_) {
      // With runBytes_ 4, "[1,22,3]" passes the comma at index 1 and cuts at index 4, handing over
      // "1,22".
      TRY(run_(std::string_view(pending_).substr(0, i)));
      dropped_ += i + 1;
      pending_.erase(0, i + 1);
      i = static_cast<size_t>(-1);  // the loop's increment makes it 0
    }
  }
  scanned_ = pending_.size();
  return Ok();
}

Result<size_t> ArrayRunSplitter::Finish() const {
  if (!ended_) return Fail(started_ ? "unterminated array" : "not an array");
  return length_;
}

}  // namespace kestrova::json
