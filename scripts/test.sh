#!/usr/bin/env bash
# Sets everything up and runs every test, built with AddressSanitizer and
# UndefinedBehaviorSanitizer.  Extra arguments go to ctest (for example
# -R G1T to run some tests only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g" -DKAOCG_SANITIZE=ON -DKAOCG_TESTS=ON
cmake --build "$build" -j"$(nproc)"

(
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$build"
  ctest --output-on-failure -j"$(nproc)" "$@"
)

# The Qt-free part and kaocgtool again as Windows programs, their tests run
# under Wine: the Windows backend is checked at every run. No Qt is built
# for this. KAOCG_NO_WINDOWS=1 leaves it out.
if [[ "${KAOCG_NO_WINDOWS:-}" != 1 ]]; then
  start=$(date +%s)
  bash "$root/scripts/build-windows.sh" --core --test
  echo "Windows build and tests under Wine: $(( $(date +%s) - start )) s"
fi

# The packages, made and checked as a player installs them: the Debian
# package (dpkg into a throw-away root, lintian) and, with the Windows
# part, the zip and the installer run under Wine. Qt for Windows is built
# only by hand (half an hour or more): without it in the cache the Windows
# packages hold kaocgtool alone and the installer test says what it leaves
# out. KAOCG_NO_PACKAGES=1 leaves this out.
if [[ "${KAOCG_NO_PACKAGES:-}" != 1 ]]; then
  start=$(date +%s)
  form=(--deb)
  if [[ "${KAOCG_NO_WINDOWS:-}" != 1 ]]; then
    form=()
    compgen -G "${KAOCG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kaocg-windows}/qtbase-*/prefix/.done" \
      >/dev/null || form=(--core)
  fi
  bash "$root/scripts/package.sh" "${form[@]}"
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-package/linux/CMakeCache.txt")
  bash "$root/tests/packages/deb_package_test.sh" "$root/dist/s13kaocgedit_${version}-1_amd64.deb" "$version"
  if [[ "${KAOCG_NO_WINDOWS:-}" != 1 ]]; then
    bash "$root/tests/packages/installer_under_wine_test.sh" \
      "$root/dist/S13KaoCgEdit-$version-windows-x64-setup.exe" "$root/dist/S13KaoCgEdit-$version-windows-x64.zip" "$version"
  fi
  echo "Packages made and tested: $(( $(date +%s) - start )) s"
fi
