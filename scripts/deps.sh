# Installs the Debian packages the project needs, when one is missing.
# Sourced by ./run, ./test and ./bench; a second run costs nothing.
# kenpo_install_deps [PACKAGE...]: the packages below and the ones named;
# kenpo_install_test_deps: those and the browser's (what ./test needs).
kenpo_packages="cmake g++ make pkg-config libsdl2-dev libpng-dev unifont libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool libcairo2-dev fonts-ipafont-gothic poppler-utils dpkg-dev desktop-file-utils lintian man-db bsdextrautils"
# The browser build and its test: Emscripten (its system libraries come built) and
# Chromium; ./test and ./run --web install them, a plain ./run does not need them.
kenpo_web_packages="emscripten chromium"
kenpo_install_deps() {
    local missing=()
    for p in $kenpo_packages "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}
kenpo_install_test_deps() { kenpo_install_deps $kenpo_web_packages "$@"; }
