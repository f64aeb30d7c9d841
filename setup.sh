#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs what is missing, then configures and builds with all cores.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
    libjpeg62-turbo-dev libxlsxwriter-dev libfreexl-dev fonts-noto-cjk fonts-wqy-zenhei
    libbenchmark-dev libsqlite3-dev zlib1g-dev libisal-dev
    unzip poppler-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    # TARVO_CMAKE_ARGS adds options, e.g. the sanitizer build of .ci/run.
    # shellcheck disable=SC2086
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TARVO_CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
