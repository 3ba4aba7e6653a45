# Installs the Debian packages the project needs, when one is missing.
# Sourced by ./run, ./test and ./bench; a second run costs nothing.
# kenpo_install_program_deps [PACKAGE...]: what the programs, the tools and the
# install need, and the packages named (./run);
# kenpo_install_deps [PACKAGE...]: those, what the tests and the benchmarks need,
# and the packages named;
# kenpo_install_test_deps: those and the browser's (what ./test needs).
kenpo_program_packages="cmake g++ make pkg-config gettext libsdl2-dev libx11-dev libpng-dev unifont libcairo2-dev fonts-ipafont-gothic"
kenpo_test_packages="libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils libxtst-dev poppler-utils dpkg-dev debhelper appstream desktop-file-utils lintian man-db bsdextrautils"
kenpo_packages="$kenpo_program_packages $kenpo_test_packages"
# The browser build and its test: Emscripten (its system libraries come built) and
# Chromium; ./test and ./run --web install them, a plain ./run does not need them.
kenpo_web_packages="emscripten chromium brotli"
# kenpo_installed PACKAGE...: whether every one is installed.
kenpo_installed() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || return 1
    done
}
kenpo_install() {
    local missing=() p
    for p in "$@"; do
        kenpo_installed "$p" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}
kenpo_install_program_deps() { kenpo_install $kenpo_program_packages "$@"; }
kenpo_install_deps() { kenpo_install $kenpo_packages "$@"; }
kenpo_install_test_deps() { kenpo_install_deps $kenpo_web_packages "$@"; }
