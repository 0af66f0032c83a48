#pragma once

#include <string>

/// The numbered message table: the longer user messages, replaceable by number from a
/// language file.
namespace Language {

/// Number of entries; indices run from 0 to 57 and the bound never changes.
inline constexpr int kMessageCount = 58;

/// Entry `n` of the table, or "" when the table has no such entry. Every entry is empty until
/// `SetMessages` runs; entry 0 never gets a built-in text.
const std::string& Message(long long n) noexcept;

/// Replaces entry `n` (a language file's numbered message). False, and nothing changed, when
/// the table has no such entry.
bool SetMessage(long long n, std::string text);

/// Writes entries 1 to 57 with the built-in English texts, replacing whatever a language file
/// put there; entry 0 is left alone. Several texts hold `Variables::RC`, so start-up must have
/// set the line terminator first.
void SetMessages();

/// For tests: back to the start-up state, 58 empty entries.
void ResetMessages();

}  // namespace Language
