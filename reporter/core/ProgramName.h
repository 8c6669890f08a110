#pragma once
// The report program's name, at the head of each of its lines on standard error.
namespace reporter {

inline constexpr char programName[] = "Tabularix_Reporter";

} // namespace reporter
