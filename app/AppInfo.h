#ifndef ZUMBO_APPINFO_H
#define ZUMBO_APPINFO_H

// Texts of the window that name the project; the web address appears in the
// welcome message and in the about box, so it is kept here once.
namespace AppInfo {

constexpr char WebAddress[] = "https://zumbo-robot.example.org";
constexpr char WindowTitle[] = "Zumbo Choreography Editor";
// Where the program keeps its settings and the copy of unsaved work.
constexpr char OrganizationName[] = "Zumbo";
constexpr char ApplicationName[] = "zumbo";
constexpr char Credits[] = "Zumbo Choreography Editor, written by the Zumbo robot team.";

} // namespace AppInfo

#endif
