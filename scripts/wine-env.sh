# Sourced by the wine runs: finds wine64 (sets wine) and sets up wine's
# environment for the Windows build folder BUILD: its own prefix, no debug
# output, no Mono or Gecko installers (nothing needs them, and CI has no
# network), and the Qt and MinGW run-time DLLs on wine's PATH.
#
#   wine_env BUILD [FOLDER...]    FOLDER...: further folders for wine's PATH

wine_env() {
    local build=$1
    shift
    wine=${VELMORA_WINE:-/usr/lib/wine/wine64}
    if [ ! -x "$wine" ]; then
        wine=$(command -v wine64 || true)
    fi
    if [ -z "$wine" ]; then
        echo "$(basename "$0"): wine64 is not installed" >&2
        exit 1
    fi
    export WINEPREFIX=$build/wineprefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local mingw_runtime winpthread folder
    mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    winpthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
    WINEPATH="Z:$build/qt/qt6-mingw64/bin;Z:$mingw_runtime;Z:$winpthread"
    for folder in "$@"; do
        WINEPATH="$WINEPATH;Z:$folder"
    done
    export WINEPATH
    export QT_PLUGIN_PATH="Z:$build/qt/qt6-mingw64/plugins"
}
