// Test helper standing in for a sub-system client: writes its arguments after
// the program name to "client.args" in the working directory, each followed by
// a NUL byte. Written under a temporary name and renamed, so a reader never
// sees half a list.
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    std::FILE* out = std::fopen("client.args.part", "wb");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::fwrite(argument.data(), 1, argument.size(), out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0)
        return 1;
    return std::rename("client.args.part", "client.args") == 0 ? 0 : 1;
}
