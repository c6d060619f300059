// Writes seed ini files for the private-profile fuzz target.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/sys/profile_test_support.h"
#include "tests/fuzz/seed_support.h"

// Saves three plain byte texts, then three UTF-16 ones, through one shared counter, giving
// ini0.ini to ini5.ini. The first is a regular settings file, while the next two mix odd spacing,
// unclosed and empty section names, a key without a value, quotes and several number notations.
// Nothing is written when no folder comes back.
int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const char* files[] = {
        ("[Window]\r\nWinX=0\r\nWinY=0\r\nWinDoubleSize=0\r\nWinWindowed=1\r\nWinKeepAspect=1\r\n"
         "[Game]\r\nGameAutoSlash=1\r\nGamePadImage=0\r\n[Input]\r\nDirectInput=0\r\nKeyPadID=0\r\n"
         "KeyButtonA=0\r\nKeyButtonB=1\r\nKeyButtonC=2\r\n[Sound]\r\nSoundBGMVolume=255\r\nSoundSEVolume=255\r\n"),
        "; c\n[ window ]\nwinx = -12\nkey only\n\n[input\nKeyPadID=0x1f\n[]\n=7\n",
        "[S]\nK=\"42\"\nL='x'\nM=0b101\nN=0o17\nO=4294967296\n",
    };
    // Saved as "Unicode" by a text editor, in both byte orders, and one cut off inside a unit.
    const std::u16string unicode = u"; 設定 🎮\r\n[Window]\r\nWinX=12\r\nName=ナオ\r\n[Sound]\r\nSoundBGMVolume=200\r\n";
    // UTF-16 text holds zero bytes, so these stay std::string and keep their length, unlike the
    // literals above. The cut at 21 bytes leaves ten whole units and one odd byte.
    const std::string unicode_files[] = {
        plat_test::utf16_file(unicode),
        plat_test::utf16_file(unicode, true),
        plat_test::utf16_file(unicode).substr(0, 21),
    };
    int n = 0;
    for (const char* text : files) {
        tsl_fuzz::write_seed(dir / ("ini" + std::to_string(n++) + ".ini"), text);
    }
    for (const std::string& bytes : unicode_files)
        tsl_fuzz::write_seed(dir / ("ini" + std::to_string(n++) + ".ini"), bytes);
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
