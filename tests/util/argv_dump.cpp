// Test helper: writes its arguments after the first to the file named by the
// first, each followed by a NUL byte. Written under a temporary name and then
// renamed, so a reader never sees half a list.
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const std::string target = argv[1];
    const std::string temporary = target + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return 1;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        std::fwrite(argument.data(), 1, argument.size(), out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
