// The game's data layer: every script and document of the game is read through these functions.
// A logical name ("title.lua", "map/a.xml") is turned into the name of the cooked file the data
// holds ("title.luabin", "map/a.xmlbin"), found through the data sources (loose files first, then
// the archive) and kept in a cache by its logical name until the cache is cleared.
//
// The caches are used by the main thread and by the loading worker: each has its own lock, held
// for a whole lookup-and-load, so a name is never loaded twice and a clear never runs in the
// middle of a load. A data file that is missing ends the program (tslData_FileNotFound).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QStream;
class QLua;
class QXmlNode;
class QEdge;
class QAni;
class QAniList;
class QBackground;
struct QReadFailure;

// The name of the cooked file: a_name with the extension of its last path component (from its
// last '.') replaced by a_ext (".luabin"), or a_ext appended when it has none. Like the fixed
// 260-byte path buffer it stands for, the result keeps at most 259 characters.
std::string tslData_CookedName(const char* a_name, const char* a_ext);

// The cooked chunk of a script ("boss.lua" -> "boss.luabin") as a memory stream shared by every
// user of the name, rewound to 0, with one added reference for the caller. Users read it
// completely (qlua_open) before the next request for that name. A missing file ends the program.
QStream* tslData_OpenLuabin(const char* a_name);
// Releases every cached chunk; streams still held by callers stay valid.
void tslData_ClearLuabinCache();

// The optional "_debug.lua" (plain Lua text from the data folder), run with the standard
// libraries, in a QLua named "<debug>". A missing or failing file gives a bare state.
QLua* tslData_LoadDebugLua();

// A document ("map/a.xml" -> "map/a.xmlbin") owned by the caller: the first request parses the
// file and caches a deep copy, later ones get deep copies of the cached document. A missing file
// ends the program; so does one that does not parse, with a stop (exit code 1) whose text is
// the engine's data-format message and what the reader found (its report and where), and below
// it the file's name on a line of its own, as a damaged background's stop.
std::unique_ptr<QXmlNode> tslData_LoadXmlbin(const char* a_name);
// Deletes every cached document.
void tslData_ClearXmlCache();

// A stop that a damaged animation or background makes (a wrong sign, chunk or closing sign)
// names the file it was read from, in the box and in the log: on a line below the reader's
// message, or as the information of its assertion.
//
// Animations: "boss.edg" is read as "boss.edgex" with its palette and masked layers applied;
// null when the data does not parse. tslData_LoadEdge also turns every layer image into a
// texture, as drawing needs. The caller owns the one reference it gets.
QEdge* tslData_OpenEdgex(const char* a_name);
QEdge* tslData_LoadEdge(const char* a_name);
// A page animation ("x.edg" -> "x.ani"); a wrong closing sign stops the program.
QAni* tslData_LoadAni(const char* a_name);
// A page animation read from a file already open (the stream is left to the caller), by the
// same rules; a_name is the file's name, for the animation and for a stop.
QAni* tslData_ReadAni(QStream* a_file, const char* a_name);
// The stage-clear animation list, "stageclear.anilist".
QAniList* tslData_LoadStageClearAniList();
// The background "<name>.bg"; null when it does not parse.
QBackground* tslData_LoadBackground(const char* a_name);

// An animation, an animation list or a picture whose reader refused it reaches its caller as
// null, and the caller draws without it; the readers' own reports are only counted, so the log
// says so here, naming the file: "DATA FILE NOT READABLE, going on without it: <file>".
void tslData_LogUnreadable(const char* a_file);

// Opens a data file with mode "rb" through the data sources and gives its bytes in memory; a
// missing one, or one that fails to read, ends the program.
QStream* tslData_OpenRequired(const char* a_path);

// The end of the program for a missing data file: when the game runs in a window a message box
// ("DATA FILE NOT FOUND", empty caption) names the file and the places it was looked for; the
// log gets "DATA FILE NOT FOUND\n" and the same names; then the exit handler runs with
// tslData_MissingFileExitCode. Never returns.
[[noreturn]] void tslData_FileNotFound(const char* a_name);

// The end of the program for a data file that is there but fails to read (a failing disk, a
// medium taken away): the message box and the log say "DATA FILE CANNOT BE READ", the file asked
// for, the file whose read failed (an archive, or the loose file) with the cause, and that the
// medium needs looking at; then the exit handler runs as for a missing file. Never returns.
[[noreturn]] void tslData_FileNotRead(const char* a_name, const QReadFailure& a_failure);

inline constexpr int32_t tslData_MissingFileExitCode = 2;

// The application installs its normal shut-down here; the handler ends the process with the
// code it is given (it must not return). Without one the process ends through std::exit, which
// still runs the exit handlers. Null restores the default.
using tslDataExitHandler = void (*)(int32_t a_code);
void tslData_SetExitHandler(tslDataExitHandler a_handler);
