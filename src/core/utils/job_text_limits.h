#pragma once
// How long a job's free texts may be, the same wherever they are typed (the job editor,
// the kiosk), so a text the one takes is never one the other refuses. Counted as a
// reader counts letters: an emoji or a letter with a combining accent is one.
#include <QString>
#include <string>

#include "core/utils/store_limits.h"

namespace korvanto {

namespace job_text_limit {
inline constexpr int errorNotes = 500;
inline constexpr int conditionNotes = 500;
inline constexpr int notes = 1000;
// The store keeps no longer reference (a one-line text there).
inline constexpr int reference = store_limit::shortText;
}  // namespace job_text_limit

// The letters a reader sees in text (grapheme clusters).
int textLength(const QString& text);
bool textTooLong(const std::string& text, int limit);

}  // namespace korvanto
