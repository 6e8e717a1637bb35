// Reports that another program or peer can cause again and again: the first
// of each kind is said, its repeats are only counted, and the count is said
// as one line once its period is over, so that nothing outside can grow the
// log without bound or bury the lines that matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Kind is what tells two reports apart (compared with ==); the caller keeps
// the number of kinds small, folding the rest into one kind of its own.
template <typename Kind>
class os_repeat_reports {
 public:
  explicit os_repeat_reports(int64_t period_ms) : period_ms_(period_ms) {}

  // Whether a report of this kind is said now; otherwise it is counted.
  bool first(const Kind& kind, int64_t now_ms) {
    for (held& h : held_) {
      if (!(h.kind == kind)) continue;
      if (h.counted > 0 || now_ms - h.since_ms < period_ms_) {
        ++h.counted;
        return false;
      }
      h.since_ms = now_ms;
      return true;
    }
    held_.push_back({kind, now_ms, 0});
    return true;
  }

  // Hands say(kind, count) each count whose period is over at now_ms (every
  // count when all), and forgets the kinds that stayed quiet for a period.
  template <typename Say>
  void due(int64_t now_ms, bool all, Say&& say) {
    for (size_t i = 0; i < held_.size();) {
      held& h = held_[i];
      const bool over = now_ms - h.since_ms >= period_ms_;
      if (h.counted > 0 && (all || over)) {
        say(h.kind, h.counted);
        h.counted = 0;
        h.since_ms = now_ms;
      } else if (h.counted == 0 && over) {
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++i;
    }
  }

  bool holds(const Kind& kind) const {
    for (const held& h : held_)
      if (h.kind == kind) return true;
    return false;
  }
  size_t kinds() const { return held_.size(); }
  void clear() { held_.clear(); }

 private:
  struct held {
    Kind kind;
    int64_t since_ms;
    long counted;
  };
  const int64_t period_ms_;
  std::vector<held> held_;
};
