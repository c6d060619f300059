#include "game/core/data.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>

#include "engine/anim/ani.h"
#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/anim/load_fault.h"
#include "engine/app/log.h"
#include "engine/io/loose_files.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/data_key.h"
#include "platform/sys/debug.h"

namespace {

constexpr size_t kPathMax = 260;

// The luabin cache: one memory stream per logical name, holding one reference each.
struct LuabinCache {
    std::recursive_mutex lock;
    std::map<std::string, QMemoryStream*> streams;
};

LuabinCache& luabin_cache()
{
    static LuabinCache cache;
    return cache;
}

struct XmlCache {
    std::recursive_mutex lock;
    std::map<std::string, std::unique_ptr<QXmlNode>> documents;
};

XmlCache& xml_cache()
{
    static XmlCache cache;
    return cache;
}

std::atomic<tslDataExitHandler> g_exit_handler{nullptr};

// The windowed flag of the game's application; a run without one (tools, tests) counts as
// windowed, so the box is not lost.
bool running_windowed()
{
    const auto* app = dynamic_cast<const tslCApp*>(g_app);
    return !app || app->m_windowed;
}

// "where" lines: the search-path entries in order, with their absolute paths.
std::string searched_places()
{
    const std::vector<std::string> entries = qfs_get_paths();
    if (entries.empty())
        return "\t" + qio_full_path(".") + "\n";
    std::string text;
    for (const std::string& entry : entries) {
        text += "\t" + qio_full_path(entry);
        if (!qio_is_directory(entry))
            text += " (archive)";
        text += "\n";
    }
    return text;
}

// What is wrong with the archives among the search paths (missing, empty), and what to do.
std::string archive_problems()
{
    std::string text;
    for (const std::string& entry : qfs_get_paths()) {
        if (!qio_is_directory(entry))
            text += tslDataKey_ArchiveMessage(entry.c_str());
    }
    return text;
}

// The stream itself when its bytes are in memory, else a memory copy of it (the file is
// released): a loader that reads a few bytes at a time then makes no file call for each. The
// file is read in large blocks to its end, without asking for its size first. *a_read_error is
// the platform code of a read that failed (the copy then holds what came before it), else 0.
QStream* in_memory(QStream* a_file, int32_t* a_read_error)
{
    *a_read_error = 0;
    if (a_file->data())
        return a_file;
    QMemoryStream* copy = QMemoryStream::create_sized(a_file->getname(), 0);
    int32_t size = 0;
    int32_t room = 65536;
    for (;;) {
        if (size == room) {
            if (room == INT32_MAX)
                break;
            room = static_cast<int32_t>(std::min<int64_t>(int64_t{room} * 2, INT32_MAX));
        }
        const int32_t got = a_file->read(copy->resize_for_overwrite(room) + size, room - size);
        if (got <= 0)
            break;
        size += got;
    }
    copy->resize_for_overwrite(size);
    *a_read_error = a_file->read_error();
    a_file->release();
    return copy;
}

} // namespace

std::string tslData_CookedName(const char* a_name, const char* a_ext)
{
    std::string name = a_name ? a_name : "";
    if (name.size() > kPathMax - 1)
        name.resize(kPathMax - 1);
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    name += a_ext ? a_ext : "";
    if (name.size() > kPathMax - 1)
        name.resize(kPathMax - 1);
    return name;
}

void tslData_SetExitHandler(tslDataExitHandler a_handler)
{
    g_exit_handler.store(a_handler);
}

namespace {

// The message box (when the game runs in a window) and the log lines of a data file the game
// cannot go on without; then the exit handler. What may run long (the folders' paths, the
// archives' advice) is written whole, never cut at the length of one formatted line.
[[noreturn]] void stop_for_data_file(const std::string& a_box, const char* a_heading, const std::string& a_name,
                                     std::initializer_list<std::string> a_log_parts)
{
    if (running_windowed())
        plat::message_box("", a_box);
    qlog_printf("%s\n", a_heading);
    qlog_indent();
    qlog_printf("file: %s\n", a_name.c_str());
    for (const std::string& part : a_log_parts)
        if (!part.empty())
            qlog_puts(part.c_str());
    qlog_unindent();
    if (tslDataExitHandler handler = g_exit_handler.load())
        handler(tslData_MissingFileExitCode);
    std::exit(tslData_MissingFileExitCode);
}

} // namespace

void tslData_FileNotFound(const char* a_name)
{
    const std::string name = a_name ? a_name : "";
    const std::string places = "looked for in:\n" + searched_places();
    const std::string problems = archive_problems();
    // A loose file that is there but does not open is named with the cause (no permission, a
    // folder of that name, too many open files).
    std::string found;
    std::string cause = qfs_find(name.c_str(), &found) ? qio_open_failure(found) : std::string();
    if (!cause.empty())
        cause = "cannot be opened: " + cause + "\n";
    stop_for_data_file("DATA FILE NOT FOUND\n\n" + name + "\n" + cause + "\n" + places
                           + (problems.empty() ? "" : "\n" + problems),
                       "DATA FILE NOT FOUND", name, {cause, places, problems});
}

void tslData_FileNotRead(const char* a_name, const QReadFailure& a_failure)
{
    const std::string name = a_name ? a_name : "";
    const std::string lines = tslDataKey_ReadFailureLines(qio_full_path(a_failure.m_file), a_failure.m_code);
    stop_for_data_file("DATA FILE CANNOT BE READ\n\n" + name + "\n" + lines, "DATA FILE CANNOT BE READ", name, {lines});
}

namespace {

// Opens a data file through the data sources and reads it whole into memory: a loose file is read
// here, so that a read that fails is told from a file cut short before any reader sees it. Null
// when the file is not found or fails to read (a_failure then names the file read and the cause).
QStream* open_whole(const char* a_path, QReadFailure* a_failure)
{
    QStream* file = nullptr;
    if (!qfs_open(a_path, "rb", &file, a_failure) || !file)
        return nullptr;
    QStream* stream = in_memory(file, &a_failure->m_code);
    if (!a_failure->m_code)
        return stream;
    stream->release();
    // Only a loose file's read fails here (an archive entry is in memory already): its place is
    // looked up for the report alone, so a file that reads well costs no second lookup.
    std::string found;
    qfs_find(a_path, &found);
    a_failure->m_file = found.empty() ? std::string(a_path ? a_path : "") : found;
    return nullptr;
}

// The stop for a data file open_whole did not give.
[[noreturn]] void stop_for_unopened(const char* a_path, const QReadFailure& a_failure)
{
    if (a_failure.m_code)
        tslData_FileNotRead(a_path, a_failure);
    tslData_FileNotFound(a_path);
}

} // namespace

QStream* tslData_OpenRequired(const char* a_path)
{
    QReadFailure failure;
    QStream* stream = open_whole(a_path, &failure);
    if (!stream)
        stop_for_unopened(a_path, failure);
    return stream;
}

// ---------------------------------------------------------------------------------------------
// Animations and backgrounds

// Every reader below is given a fault record and the stop it calls for is made here, where the
// file's name is known, so the stop names the file whichever check of the reader failed.

void tslData_LogUnreadable(const char* a_file)
{
    qlog_printf("DATA FILE NOT READABLE, going on without it: %s\n", a_file ? a_file : "");
}

QEdge* tslData_OpenEdgex(const char* a_name)
{
    const std::string cooked = tslData_CookedName(a_name, ".edgex");
    QStream* file = tslData_OpenRequired(cooked.c_str());
    QLoadFault fault;
    QEdge* edge = QEdge::create_from_stream(file, &fault);
    file->release();
    fault.stop_if_fatal(cooked.c_str());
    if (!edge) {
        tslData_LogUnreadable(cooked.c_str());
        return nullptr;
    }
    edge->apply_palette();
    edge->apply_mask_layers();
    return edge;
}

QEdge* tslData_LoadEdge(const char* a_name)
{
    QEdge* edge = tslData_OpenEdgex(a_name);
    if (edge)
        edge->make_textures(0);
    return edge;
}

QAni* tslData_ReadAni(QStream* a_file, const char* a_name)
{
    QLoadFault fault;
    QAni* ani = QAni::create(a_file, a_name, &fault);
    fault.stop_if_fatal(a_name);
    if (!ani)
        tslData_LogUnreadable(a_name);
    return ani;
}

QAni* tslData_LoadAni(const char* a_name)
{
    const std::string cooked = tslData_CookedName(a_name, ".ani");
    QStream* file = tslData_OpenRequired(cooked.c_str());
    QAni* ani = tslData_ReadAni(file, cooked.c_str());
    file->release();
    return ani;
}

QAniList* tslData_LoadStageClearAniList()
{
    const std::string cooked = tslData_CookedName("stageclear.edg", ".anilist");
    QStream* file = tslData_OpenRequired(cooked.c_str());
    QLoadFault fault;
    QAniList* list = QAniList::create(file, file->getname(), &fault);
    file->release();
    fault.stop_if_fatal(cooked.c_str());
    if (!list)
        tslData_LogUnreadable(cooked.c_str());
    return list;
}

QBackground* tslData_LoadBackground(const char* a_name)
{
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s.bg", a_name ? a_name : "");
    QStream* file = tslData_OpenRequired(path);
    auto* background = new QBackground();
    QLoadFault fault;
    if (!background->load(file, &fault)) {
        background->release();
        background = nullptr;
    }
    file->release();
    fault.stop_if_fatal(path);
    return background;
}

// ---------------------------------------------------------------------------------------------
// Scripts

QStream* tslData_OpenLuabin(const char* a_name)
{
    const std::string key = a_name ? a_name : "";
    LuabinCache& cache = luabin_cache();
    std::unique_lock hold(cache.lock);
    auto found = cache.streams.find(key);
    if (found == cache.streams.end()) {
        const std::string cooked = tslData_CookedName(key.c_str(), ".luabin");
        QReadFailure failure;
        QStream* file = open_whole(cooked.c_str(), &failure);
        if (!file) {
            // Nothing is held while the program shuts down.
            hold.unlock();
            stop_for_unopened(cooked.c_str(), failure);
        }
        QMemoryStream* copy = QMemoryStream::create_copy(file, -1, cooked.c_str());
        file->release();
        found = cache.streams.emplace(key, copy).first;
    }
    QMemoryStream* stream = found->second;
    stream->addref();
    stream->seek(0, 0);
    return stream;
}

void tslData_ClearLuabinCache()
{
    LuabinCache& cache = luabin_cache();
    std::lock_guard hold(cache.lock);
    for (auto& [name, stream] : cache.streams)
        stream->release();
    cache.streams.clear();
}

QLua* tslData_LoadDebugLua()
{
    QFileStream* stream = QFileStream::create("_debug.lua", "rb", true);
    lua_State* ls = qlua_open(stream);
    if (stream)
        stream->release();
    if (!ls)
        ls = qlua_newstate();
    return QLua::create(ls, "<debug>");
}

// ---------------------------------------------------------------------------------------------
// Documents

std::unique_ptr<QXmlNode> tslData_LoadXmlbin(const char* a_name)
{
    const std::string key = a_name ? a_name : "";
    XmlCache& cache = xml_cache();
    std::unique_lock hold(cache.lock);
    const auto found = cache.documents.find(key);
    if (found != cache.documents.end())
        return std::make_unique<QXmlNode>(*found->second);

    const std::string cooked = tslData_CookedName(key.c_str(), ".xmlbin");
    QReadFailure failure;
    QStream* file = open_whole(cooked.c_str(), &failure);
    if (!file) {
        hold.unlock();
        stop_for_unopened(cooked.c_str(), failure);
    }
    QXmlError error;
    std::unique_ptr<QXmlNode> document = qxml_parse_stream(file, &error);
    file->release();
    if (!document) {
        // Every caller needs its document: one that cannot be read is never handed on as an
        // empty one. The reader's reports are only counted, so the stop says what it found.
        hold.unlock();
        const std::string text = QERR_DATA_FORMAT + error.message;
        QLoadFault fault;
        fault.set_fatal(text.c_str());
        fault.stop_if_fatal(cooked.c_str());
    }
    cache.documents.emplace(key, std::make_unique<QXmlNode>(*document));
    return document;
}

void tslData_ClearXmlCache()
{
    XmlCache& cache = xml_cache();
    std::lock_guard hold(cache.lock);
    for (auto& [name, document] : cache.documents)
        document->clear();
    cache.documents.clear();
}
