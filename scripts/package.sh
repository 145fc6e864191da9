#!/usr/bin/env bash
# Makes the packages a player installs, in dist/:
#   S13KaoCgEdit-VERSION-windows-x64.zip        the Windows folder, runs unpacked anywhere
#   S13KaoCgEdit-VERSION-windows-x64-setup.exe  its installer (per user, no administrator rights)
#   s13kaocgedit_VERSION-1_amd64.deb             the Debian package
# VERSION is the project's (CMakeLists.txt).
#
#   package.sh            everything; builds Qt for Windows first when the
#                         cache lacks it (half an hour or more)
#   package.sh --core     the Windows packages hold what builds without Qt
#                         for Windows: kaocgtool.exe and its DLLs, no editor
#   package.sh --deb      the Debian package only
#   package.sh --windows  the Windows packages only (with --core: kaocgtool only)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

core=0; want_deb=1; want_windows=1
for a in "$@"; do
  case "$a" in
    --core) core=1 ;;
    --deb) want_windows=0 ;;
    --windows) want_deb=0 ;;
    *) echo "unknown argument: $a" >&2; exit 2 ;;
  esac
done

log() { printf '== %s\n' "$*" >&2; }
dist="$root/dist"
work="$root/build-package"
mkdir -p "$dist" "$work"

source "$root/scripts/need-packages.sh"

# The version as CMake has it from the project, in the given build folder.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# ---- the Debian package -------------------------------------------------------------
# A Release build of the programs alone with Debian's hardening flags;
# CPack lays out the install rules, dpkg-shlibdeps finds the libraries'
# packages.
make_deb() {
  need_packages dpkg-dev file gzip
  local build="$work/linux"
  local cxxflags cppflags ldflags
  cxxflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
  cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
  ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  # Without debugging information: the package is stripped anyway, and the
  # build is quicker.
  cxxflags=$(sed 's/\(^\| \)-g\( \|$\)/ /' <<<"$cxxflags")
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAOCG_TESTS=OFF -DKAOCG_SANITIZE=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags $cppflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >&2
  cmake --build "$build" -j"$(nproc)" >&2
  rm -f "$build"/*.deb
  (cd "$build" && cpack -G DEB >&2)
  local deb; deb=$(compgen -G "$build/*.deb" | head -n1)
  [[ -n "$deb" ]] || { echo "cpack made no package" >&2; exit 1; }
  rm -f "$dist"/s13kaocgedit_*.deb
  cp "$deb" "$dist/"
  log "made dist/$(basename "$deb")"
}

# ---- the Windows packages ---------------------------------------------------------------
# Writes the installer's lists: one File line per file and folder, and the
# uninstaller's Delete lines for the same files, folders last and deepest
# first.
nsis_lists() {
  local stage=$1 install=$2 uninstall=$3 f d
  : > "$install"; : > "$uninstall"
  while IFS= read -r d; do
    printf 'SetOutPath "$INSTDIR\\%s"\n' "${d//\//\\}" >> "$install"
    while IFS= read -r f; do
      printf 'File "%s"\n' "$stage/${d:+$d/}$f" >> "$install"
    done < <(cd "$stage/$d" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
  done < <(cd "$stage" && find . -type d -printf '%P\n' | LC_ALL=C sort)
  sed -i 's/^SetOutPath "\$INSTDIR\\"$/SetOutPath "$INSTDIR"/' "$install"
  while IFS= read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}" >> "$uninstall"
  done < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  while IFS= read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}" >> "$uninstall"
  done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)
}

make_windows() {
  need_packages zip nsis
  local from version stage editor=()
  if ((core)); then
    bash "$root/scripts/build-windows.sh" --core
    from="$root/build-windows-core"
    version=$(project_version "$from")
  else
    bash "$root/scripts/build-windows.sh"
    from="$root/dist/windows"
    version=$(project_version "$root/build-windows")
    editor=(-DEDITOR)
  fi
  [[ -n "$version" ]] || { echo "no project version in the Windows build" >&2; exit 1; }
  local name="S13KaoCgEdit-$version"
  stage="$work/windows/$name"
  rm -rf "$work/windows"; mkdir -p "$stage"
  if ((core)); then
    # What the Windows build makes without Qt: the tool and the toolchain's
    # DLLs it loads.
    cp "$from/tools/kaocgtool.exe" "$stage/"
    local sysroot; sysroot=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    cp "$sysroot/libstdc++-6.dll" "$sysroot/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
  else
    cp -r "$from/." "$stage/"
  fi
  find "$stage" -name '*.exe' -exec x86_64-w64-mingw32-strip {} +
  # The toolchain's DLLs come with their debugging information: not for players.
  find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-debug {} +

  local zip="$dist/$name-windows-x64.zip"
  rm -f "$dist"/S13KaoCgEdit-*-windows-x64.zip "$dist"/S13KaoCgEdit-*-windows-x64-setup.exe
  (cd "$work/windows" && zip -q -r -X "$zip" "$name")
  log "made dist/$(basename "$zip")$( ((core)) && echo ' (kaocgtool only: no Qt for Windows)')"

  nsis_lists "$stage" "$work/windows/install.nsh" "$work/windows/uninstall.nsh"
  local setup="$dist/$name-windows-x64-setup.exe"
  makensis -V2 -DVERSION="$version" -DVIVERSION="$(vi_version "$version")" -DOUTFILE="$setup" \
    -DFILES="$work/windows/install.nsh" -DUNFILES="$work/windows/uninstall.nsh" \
    -DICON="$root/res/icons/s13kaocgedit.ico" "${editor[@]}" "$root/res/windows/installer.nsi" >&2
  log "made dist/$(basename "$setup")"
}

# Windows wants four numbers: 1.10 -> 1.10.0.0
vi_version() {
  local v=$1 n
  n=$(tr -cd . <<<"$v" | wc -c)
  while ((n < 3)); do v+=.0; n=$((n + 1)); done
  echo "$v"
}

((want_deb)) && make_deb
((want_windows)) && make_windows
exit 0
