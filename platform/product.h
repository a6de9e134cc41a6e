#pragma once
// The program's title on this system, in window titles, message captions,
// the About box and the reports.
namespace platform {
constexpr const char kProductTitle[] = "Vornix for Linux";
}  // namespace platform
