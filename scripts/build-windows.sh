#!/usr/bin/env bash
# Builds the editor, kaocgtool and every test as Windows programs with
# mingw-w64 and lays out dist/windows/ as a Windows user receives it.
#
#   build-windows.sh            third-party libraries, Qt, our programs, dist/windows/
#   build-windows.sh --core     only the Qt-free part (no Qt is built), with its tests
#   build-windows.sh --test     also runs every Windows test binary under Wine
#   build-windows.sh --qt-only  only the third-party libraries and Qt (to warm the cache)
#
# Third-party libraries are built from Debian's own source packages into a
# cache outside the tree (KAOCG_WINDOWS_CACHE, default
# ${XDG_CACHE_HOME:-$HOME/.cache}/kaocg-windows), one folder per source
# version and recipe, so later runs reuse them and a new version rebuilds.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

core_only=0; run_tests=0; qt_only=0
for a in "$@"; do
  case "$a" in
    --core) core_only=1 ;;
    --test) run_tests=1 ;;
    --qt-only) qt_only=1 ;;
    *) echo "unknown argument: $a" >&2; exit 2 ;;
  esac
done

cache=${KAOCG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kaocg-windows}
jobs=${KAOCG_WINDOWS_JOBS:-$(nproc)}
# The installed Qt refers to the toolchain file it was built with: keep a copy
# in the cache so it outlives this checkout.
toolchain="$cache/toolchain/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32
# Bump when a recipe below changes so the cache rebuilds.
recipe=1
# The picture libraries count their recipes apart, so that a change to them
# rebuilds none of the others.
picture_recipe=1
# And so do the face packs' libraries.
pack_recipe=1
mkdir -p "$cache/toolchain"
cmp -s "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain" 2>/dev/null ||
  cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"

log() { printf '== %s\n' "$*" >&2; }
now() { date +%s; }

# ---- packages of the machine --------------------------------------------------
source "$root/scripts/need-packages.sh"

core_packages=(cmake ninja-build ccache dpkg-dev xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  googletest wine wine64 nasm meson pkg-config nlohmann-json3-dev)
qt_packages=(qt6-base-dev qt6-base-dev-tools xvfb xauth xdotool imagemagick fonts-noto-cjk)

# ---- Debian source packages, through a source list of our own ------------------
# The machine's own package sources stay untouched.
apt_dir="$cache/apt"
apt_private() {  # apt-get|apt-cache args...
  local tool=$1; shift
  "$tool" -o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources" \
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" "$@"
}
apt_ready=0
apt_sources() {
  ((apt_ready)) && return 0
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/sources/debian-src.sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_private apt-get update -qq
  apt_ready=1
}
# Prints the version of source package $1 that the archive holds.
source_version() {
  apt_sources
  apt_private apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n1
}
# Unpacks source package $1 at version $2 below $3; prints the source folder.
unpack_source() {
  local name=$1 version=$2 into=$3
  mkdir -p "$into"
  if ! compgen -G "$into/${name}-*/" >/dev/null; then
    (cd "$into" && apt_private apt-get source -qq "$name=$version" >&2)
  fi
  compgen -G "$into/${name}-*/" | head -n1
}

# ---- third-party libraries --------------------------------------------------------
# Each lands in its own prefix "$cache/<name>-<version>-r<recipe>/prefix"; a
# stamp file marks a finished build.
cross_cmake() {  # source build prefix extra-args...
  local src=$1 build=$2 prefix=$3; shift 3
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
  cmake --build "$build" -j"$jobs" >&2
  cmake --install "$build" >&2
}

# An epoch's ":" has no place in a path that search lists carry.
lib_prefix() { echo "$cache/$1-${2//:/_}-r${3:-$recipe}/prefix"; }

build_zlib() {
  local v; v=$(source_version zlib); local p; p=$(lib_prefix zlib "$v")
  if [[ ! -e "$p/.done" ]]; then
    log "zlib $v"
    local src; src=$(unpack_source zlib "$v" "$cache/src/zlib-${v//:/_}")
    # Debian's source has no Windows makefile: the library is its C files.
    local obj="$cache/src/zlib-${v//:/_}/obj" c
    mkdir -p "$obj" "$p/include" "$p/lib"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
             inftrees trees uncompr zutil; do
      $triplet-gcc-posix -O2 -c "$src/$c.c" -o "$obj/$c.o"
    done
    $triplet-ar rcs "$p/lib/libz.a" "$obj"/*.o
    cp "$src/zlib.h" "$src/zconf.h" "$p/include/"
    touch "$p/.done"
  fi
  echo "$p"
}

build_png() {
  local zp=$1 v; v=$(source_version libpng1.6); local p; p=$(lib_prefix libpng "$v")
  if [[ ! -e "$p/.done" ]]; then
    log "libpng $v"
    local src; src=$(unpack_source libpng1.6 "$v" "$cache/src/libpng-$v")
    cross_cmake "$src" "$cache/src/libpng-$v/build" "$p" -DKAOCG_WINDOWS_PREFIX="$zp" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DZLIB_LIBRARY="$zp/lib/libz.a" -DZLIB_INCLUDE_DIR="$zp/include"
    touch "$p/.done"
  fi
  echo "$p"
}

build_squish() {
  local v; v=$(source_version libsquish); local p; p=$(lib_prefix libsquish "$v")
  if [[ ! -e "$p/.done" ]]; then
    log "libsquish $v"
    local src; src=$(unpack_source libsquish "$v" "$cache/src/libsquish-$v")
    cross_cmake "$src" "$cache/src/libsquish-$v/build" "$p" -DBUILD_SHARED_LIBS=OFF \
      -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_EXTRA=OFF
    touch "$p/.done"
  fi
  echo "$p"
}

# ---- the picture libraries: every one static, so that no program needs a DLL
# more; the SIMD parts are assembled by nasm.
build_jpeg() {
  local v; v=$(source_version libjpeg-turbo); local p; p=$(lib_prefix libjpeg-turbo "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "libjpeg-turbo $v"
    local d="$cache/src/libjpeg-turbo-${v//:/_}"; local src; src=$(unpack_source libjpeg-turbo "$v" "$d")
    cross_cmake "$src" "$d/build" "$p" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
      -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
    touch "$p/.done"
  fi
  echo "$p"
}

build_webp() {
  local v; v=$(source_version libwebp); local p; p=$(lib_prefix libwebp "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "libwebp $v"
    local d="$cache/src/libwebp-$v"; local src; src=$(unpack_source libwebp "$v" "$d")
    cross_cmake "$src" "$d/build" "$p" -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
      -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
      -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
      -DWEBP_BUILD_LIBWEBPMUX=ON
    touch "$p/.done"
  fi
  echo "$p"
}

build_gif() {
  local v; v=$(source_version giflib); local p; p=$(lib_prefix giflib "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "giflib $v"
    local d="$cache/src/giflib-$v"; local src; src=$(unpack_source giflib "$v" "$d")
    # Its makefile builds shared libraries and programs for Unix only: the
    # library is its C files.
    local obj="$d/obj" c
    mkdir -p "$obj" "$p/include" "$p/lib"
    for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
      $triplet-gcc-posix -O2 -std=gnu99 -c "$src/$c.c" -o "$obj/$c.o"
    done
    rm -f "$p/lib/libgif.a"
    $triplet-ar rcs "$p/lib/libgif.a" "$obj"/*.o
    cp "$src/gif_lib.h" "$p/include/"
    touch "$p/.done"
  fi
  echo "$p"
}

build_de265() {
  local v; v=$(source_version libde265); local p; p=$(lib_prefix libde265 "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "libde265 $v"
    local d="$cache/src/libde265-$v"; local src; src=$(unpack_source libde265 "$v" "$d")
    cross_cmake "$src" "$d/build" "$p" -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF \
      -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
    touch "$p/.done"
  fi
  echo "$p"
}

build_dav1d() {
  local v; v=$(source_version dav1d); local p; p=$(lib_prefix dav1d "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "dav1d $v"
    local d="$cache/src/dav1d-$v"; local src; src=$(unpack_source dav1d "$v" "$d")
    cat > "$d/cross.meson" <<CROSS
[binaries]
c = '$triplet-gcc-posix'
cpp = '$triplet-g++-posix'
ar = '$triplet-ar'
strip = '$triplet-strip'
windres = '$triplet-windres'
nasm = 'nasm'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
    rm -rf "$d/build"
    meson setup "$d/build" "$src" --cross-file "$d/cross.meson" --prefix "$p" --libdir lib \
      --buildtype release -Ddefault_library=static -Denable_tools=false -Denable_tests=false \
      -Denable_examples=false -Dbitdepths=8,16 >&2
    ninja -C "$d/build" -j"$jobs" >&2
    ninja -C "$d/build" install >&2
    touch "$p/.done"
  fi
  echo "$p"
}

# HEIC through libde265, AVIF through dav1d, both built into the library.
build_heif() {
  local de=$1 dv=$2 v; v=$(source_version libheif); local p; p=$(lib_prefix libheif "$v" "$picture_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "libheif $v"
    local d="$cache/src/libheif-$v"; local src; src=$(unpack_source libheif "$v" "$d")
    # pkg-config must see our Windows prefixes only, never the machine's own
    # libraries.
    PKG_CONFIG_LIBDIR="$de/lib/pkgconfig:$dv/lib/pkgconfig" PKG_CONFIG_PATH= \
    cross_cmake "$src" "$d/build" "$p" -DKAOCG_WINDOWS_PREFIX="$de;$dv" -DBUILD_SHARED_LIBS=OFF \
      -DENABLE_PLUGIN_LOADING=OFF -DWITH_EXAMPLES=OFF -DWITH_DEFLATE_HEADER_COMPRESSION=OFF \
      -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF \
      -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF \
      -DLIBDE265_INCLUDE_DIR="$de/include" -DLIBDE265_LIBRARY="$de/lib/libde265.a" \
      -DDAV1D_INCLUDE_DIR="$dv/include" -DDAV1D_LIBRARY="$dv/lib/libdav1d.a"
    touch "$p/.done"
  fi
  echo "$p"
}

# ---- the face packs' libraries: libzip static, on the zlib above, with no
# encryption and no compressor but deflate (a pack needs nothing more);
# nlohmann/json is headers only, taken as Debian installs them.
build_zip() {
  local zp=$1 v; v=$(source_version libzip); local p; p=$(lib_prefix libzip "$v" "$pack_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "libzip $v"
    local d="$cache/src/libzip-$v"; local src; src=$(unpack_source libzip "$v" "$d")
    cross_cmake "$src" "$d/build" "$p" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
      -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
      -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
      -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
      -DZLIB_LIBRARY="$zp/lib/libz.a" -DZLIB_INCLUDE_DIR="$zp/include"
    touch "$p/.done"
  fi
  echo "$p"
}

build_json() {
  local v; v=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev); local p; p=$(lib_prefix nlohmann-json "$v" "$pack_recipe")
  if [[ ! -e "$p/.done" ]]; then
    log "nlohmann-json $v (headers)"
    mkdir -p "$p/include"
    cp -r /usr/include/nlohmann "$p/include/"
    touch "$p/.done"
  fi
  echo "$p"
}

build_gtest() {
  local v; v=$(dpkg-query -W -f='${Version}' googletest); local p; p=$(lib_prefix googletest "$v")
  if [[ ! -e "$p/.done" ]]; then
    log "googletest $v"
    cross_cmake /usr/src/googletest "$cache/src/googletest-$v/build" "$p" \
      -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
    touch "$p/.done"
  fi
  echo "$p"
}

build_qt() {
  local v; v=$(dpkg-query -W -f='${Version}' qt6-base-dev); local p; p=$(lib_prefix qtbase "$v")
  if [[ ! -e "$p/.done" ]]; then
    log "Qt $v (about half an hour)"
    local src; src=$(unpack_source qt6-base "$v" "$cache/src/qtbase-$v")
    # Debian's source leaves out the tablet header, hence no tablet events;
    # the Windows platform plugin of this version needs (dynamic) OpenGL.
    cross_cmake "$src" "$cache/src/qtbase-$v/build" "$p" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
      -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON -DFEATURE_opengl_dynamic=ON \
      -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DFEATURE_sql=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON
    touch "$p/.done"
  fi
  echo "$p"
}

# ---- our programs ------------------------------------------------------------------
# A Wine prefix of the build's own, so that the tests never touch ~/.wine.
wine_prefix() {
  local prefix=$1
  if [[ ! -e "$prefix/system.reg" ]]; then
    log "wineboot $prefix"
    WINEPREFIX="$prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
  fi
}

# build folder, GUI ON/OFF, third-party prefixes (";"-list), targets (all
# when none)
build_ours() {
  local build=$1 gui=$2 prefixes=$3; shift 3
  CCACHE_BASEDIR=$root cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKAOCG_WINDOWS_PREFIX="$prefixes" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" \
    -DKAOCG_GUI="$gui" -DKAOCG_TESTS=ON -DKAOCG_SANITIZE=OFF >&2
  local targets=()
  (($#)) && targets=(--target "$@")
  CCACHE_BASEDIR=$root cmake --build "$build" -j"$jobs" "${targets[@]}" >&2
}

# The toolchain's own DLLs (and Qt's), found by Wine for every test program.
wine_path() {
  local gccdir; gccdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  local p="Z:$gccdir;Z:/usr/x86_64-w64-mingw32/lib"
  [[ -n "${1:-}" ]] && p+=";Z:$1/bin"
  echo "$p"
}

run_tests() {
  local build=$1
  log "tests under Wine ($build)"
  # Wine 8 now and then fails to start a program, or fails it at exit, while
  # others start beside it (no output, 0.01 s): a failed test runs again, up
  # to three times in all, and fails only if it fails every time.
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 240 -j"$jobs" --repeat until-pass:3)
}

main() {
  local t0; t0=$(now)
  need_packages "${core_packages[@]}"
  ((core_only)) || need_packages "${qt_packages[@]}"
  local zp pp sp gp
  zp=$(build_zlib); pp=$(build_png "$zp"); sp=$(build_squish); gp=$(build_gtest)
  local jp wp fp dep dvp hp
  jp=$(build_jpeg); wp=$(build_webp); fp=$(build_gif)
  dep=$(build_de265); dvp=$(build_dav1d); hp=$(build_heif "$dep" "$dvp")
  local zip json; zip=$(build_zip "$zp"); json=$(build_json)
  local prefixes="$zp;$pp;$sp;$gp;$jp;$wp;$fp;$dep;$dvp;$hp;$zip;$json"
  log "third-party libraries ready in $(( $(now) - t0 )) s"
  if ((core_only)); then
    local build="$root/build-windows-core"
    export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEPATH; WINEPATH=$(wine_path)
    mkdir -p "$build"; wine_prefix "$WINEPREFIX"
    local t1; t1=$(now)
    build_ours "$build" OFF "$prefixes"
    log "Qt-free part built in $(( $(now) - t1 )) s"
    if ((run_tests)); then
      t1=$(now); run_tests "$build"; log "tests under Wine ran in $(( $(now) - t1 )) s"
    fi
    return
  fi
  local qp; qp=$(build_qt)
  ((qt_only)) && return
  local build="$root/build-windows"
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEPATH; WINEPATH=$(wine_path "$qp")
  mkdir -p "$build"; wine_prefix "$WINEPREFIX"
  # The programs first, so that dist/windows/ does not wait for the tests.
  build_ours "$build" ON "$prefixes;$qp" S13KaoCgEdit kaocgtool
  lay_out_dist "$build" "$qp"
  if ((run_tests)); then
    build_ours "$build" ON "$prefixes;$qp"
    run_tests "$build"
  fi
  log "done in $(( $(now) - t0 )) s"
}

# dist/windows/: the programs, the DLLs they load, and Qt's plugins.
lay_out_dist() {
  local build=$1 qp=$2 dist="$root/dist/windows"
  rm -rf "$dist"; mkdir -p "$dist/platforms" "$dist/styles"
  cp "$build/app/S13KaoCgEdit.exe" "$build/tools/kaocgtool.exe" "$dist/"
  local q
  for q in Qt6Core Qt6Gui Qt6Widgets; do cp "$qp/bin/$q.dll" "$dist/"; done
  cp "$qp/plugins/platforms/qwindows.dll" "$dist/platforms/"
  [[ -e "$qp/plugins/styles/qwindowsvistastyle.dll" ]] && cp "$qp/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
  local sysroot; sysroot=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  for q in libstdc++-6.dll libgcc_s_seh-1.dll; do cp "$sysroot/$q" "$dist/"; done
  cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$dist/"
  rmdir "$dist/styles" 2>/dev/null || true
}

# Sourcing the script (for its functions) runs nothing.
[[ "${BASH_SOURCE[0]}" == "$0" ]] && main
