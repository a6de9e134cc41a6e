#pragma once
// Text from the medium made safe for what the commands print: the terminal
// and JSON. The JSON is one object per line, each carrying the format's
// version ("format"), which grows when a field changes meaning or goes away
// (docs/CLI.md).
#include <string>

constexpr int kJsonFormat = 1;

// A JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text);
// The same, appended to `out`.
void AppendJsonString(std::string& out, const std::string& text);

// A name read from the medium, made safe for a terminal: control characters
// (C0, DEL and C1) are shown as \xNN, as a backslash is shown as \\, so that
// a crafted name cannot drive the user's terminal.
std::string TerminalSafe(const std::string& text);
