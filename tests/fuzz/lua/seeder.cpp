// Writes seed chunks for the Lua fuzz target: the kinds of globals data scripts define (numbers,
// texts, points, rectangles, lists, functions), numeric texts, metatables that raise or loop,
// and chunks that fail to compile or to run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const char* chunks[] = {
        "a = 12\nb = 2.5\ns = 'text'\nv = {3, 4}\nr = {1, 2, 3, 4}\nt = {1, 2, 3, 4, 5, 6}\n"
        "function f(x, y, z) return x + 1, z * 2, y .. '!', 0.25, true end\n",
        "a = '0x1F'\nb = '017'\ns = 12.75\nv = {'5', '-6'}\nr = {1.9, -1.9, 1e300, 0/0}\n"
        "t = {true, false, 'x', {}, 2^31, -2^31 - 1}\nf = 5\n",
        "a = true\nb = false\ns = nil\nv = {x = 1, y = 2}\nr = 'rect'\n"
        "f = function(...) error('raised ' .. select('#', ...)) end\n",
        "setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end})\n",
        "v = setmetatable({}, {__index = function(t, k) return k * 10 end})\n"
        "r = setmetatable({}, {__index = function() while true do end end})\n",
        "local n = 0\nfor i = 1, 100 do n = n + i end\na = n\ns = string.format('%d:%s', n, 'x')\n"
        "t = {}\nfor i = 1, 6 do t[i] = i * 1.5 end\n",
        "a = \"\\129\\92\\149\\92\"\nb = 'multi\\\nline'\ns = [[long\nstring]]\n",
        "local s = 'x'\nfor i = 1, 40 do s = s .. s end\n",
        "function f() return f() end\nf = function(x) return f(x) end\n",
        "a = = 1\n",
        "error('failed at load time')\n",
        "a = 1 -- comment\n--[[ block\ncomment ]] b = 2\n",
    };
    int n = 0;
    for (const char* chunk : chunks) {
        tsl_fuzz::write_seed(dir / ("chunk" + std::to_string(n++) + ".lua"), chunk);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
