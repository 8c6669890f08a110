#pragma once
// The import program's name, at the head of each of its lines on standard error.
namespace encoder {

inline constexpr char programName[] = "Tabularix_Encoder";

} // namespace encoder
