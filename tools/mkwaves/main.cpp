// mkwaves <output folder>: writes the game's sound effects Wave1.wav ... Wave13.wav.

#include "tools/mkwaves/Synth.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkwaves <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const auto& wave : zandle::tools::synthesiseAll()) {
        const auto bytes = zandle::tools::encodeWav(wave.samples);
        const std::string path = folder + wave.fileName;
        // Write beside the target and rename, so an interrupted build never
        // leaves a half-written wave where the game looks for it.
        const std::string temporary = path + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "mkwaves: cannot write %s\n", temporary.c_str());
                return 1;
            }
        }
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "mkwaves: cannot rename %s\n", temporary.c_str());
            return 1;
        }
    }
    return 0;
}
