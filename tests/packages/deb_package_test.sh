#!/usr/bin/env bash
# The Debian package as a player gets it:
#   deb_package_test.sh PACKAGE.deb VERSION
# - dpkg installs it into a throw-away root whose package database is a copy
#   of this machine's: the dependencies are checked against the packages
#   really installed here (and the same install into an empty database is
#   refused for them), the files land where the package says;
# - the installed kaocgtool runs and names the version, the installed
#   editor starts offscreen on a demo installation made by that kaocgtool
#   and ends once its list is filled;
# - removal leaves none of its files;
# - lintian finds no error (its warnings are printed).
set -euo pipefail
deb=$(realpath "$1") version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ $(dpkg-deb -f "$deb" Package) == s13kaocgedit ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version-1" ]] || fail "package version $(dpkg-deb -f "$deb" Version), not $version-1"
[[ $(basename "$deb") == "s13kaocgedit_${version}-1_amd64.deb" ]] || fail "file name $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
# What the programs link, found by dpkg-shlibdeps, and what they load by name:
# the platform plugins, libheif (HEIC and AVIF pictures) and libzip (face
# packs).
for d in libc6 libstdc++6 libpng16-16 libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libheif1 libzip4; do
  [[ ", $depends," == *", $d "* || ", $depends," == *", $d,"* ]] || fail "Depends lacks $d: $depends"
done

as_user=()
[[ $(id -u) -eq 0 ]] || as_user=(--force-not-root)
new_root() {  # DIR [copy-of-database]
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  touch "$1/var/lib/dpkg/available" "$1/var/lib/dpkg/status"
  if [[ -n "${2:-}" ]]; then
    cp /var/lib/dpkg/status "$1/var/lib/dpkg/status"
    cp /var/lib/dpkg/info/*.list "$1/var/lib/dpkg/info/"
  fi
}

# Into an empty database it must be refused for its dependencies: what the
# install below passes is a real check.
new_root "$work/empty"
if dpkg --root="$work/empty" "${as_user[@]}" --log="$work/empty.log" -i "$deb" > "$work/empty.out" 2>&1; then
  fail "installed with no dependency present"
fi
grep -q 'dependency problems' "$work/empty.out" || { cat "$work/empty.out" >&2; fail "refused for another reason"; }

r="$work/root"
new_root "$r" copy
dpkg --root="$r" "${as_user[@]}" --log="$work/dpkg.log" -i "$deb" > "$work/install.out" 2>&1 ||
  { cat "$work/install.out" >&2; fail "dpkg -i failed"; }
[[ $(dpkg-query --root="$r" -W -f='${Status}' s13kaocgedit) == "install ok installed" ]] || fail "not installed"
for f in usr/bin/kaocgtool usr/bin/S13KaoCgEdit usr/share/applications/s13kaocgedit.desktop \
         usr/share/icons/hicolor/48x48/apps/s13kaocgedit.png usr/share/icons/hicolor/256x256/apps/s13kaocgedit.png \
         usr/share/icons/hicolor/scalable/apps/s13kaocgedit.svg usr/share/man/man1/kaocgtool.1.gz \
         usr/share/doc/s13kaocgedit/copyright usr/share/doc/s13kaocgedit/changelog.Debian.gz; do
  [[ -f "$r/$f" ]] || fail "not installed: /$f"
done
grep -qx 'Icon=s13kaocgedit' "$r/usr/share/applications/s13kaocgedit.desktop" || fail "desktop entry names another icon"
grep -qx 'Exec=S13KaoCgEdit' "$r/usr/share/applications/s13kaocgedit.desktop" || fail "desktop entry runs another program"

out=$("$r/usr/bin/kaocgtool" --version) || fail "kaocgtool --version failed"
[[ "$out" == "kaocgtool $version" ]] || fail "kaocgtool --version said '$out'"

# The installed editor on a demo installation, offscreen.
mkdir -p "$work/run"
env -i PATH=/usr/bin:/bin HOME="$work/demo/home" XDG_CONFIG_HOME="$work/demo/home/.config" \
  "$r/usr/bin/kaocgtool" demo-install "$work/demo" --shipped-faces 3 --quiet > /dev/null ||
  fail "kaocgtool demo-install failed"
status=0
env -i PATH=/usr/bin:/bin HOME="$work/demo/home" XDG_CONFIG_HOME="$work/demo/home/.config" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  timeout 300 "$r/usr/bin/S13KaoCgEdit" --exit-when-filled > "$work/editor.out" 2>&1 || status=$?
((status == 0)) || { cat "$work/editor.out" >&2; fail "the installed editor ended with $status"; }

# libzip and libheif are loaded by name when first needed, not with the
# programs; the installed kaocgtool still makes and reads a face pack.
for p in usr/bin/S13KaoCgEdit usr/bin/kaocgtool; do
  needed=$(readelf -d "$r/$p" | grep NEEDED) || fail "readelf -d /$p failed"
  [[ "$needed" != *libzip* && "$needed" != *libheif* ]] || fail "/$p links what it loads by name: $needed"
done
env -i PATH=/usr/bin:/bin HOME="$work/demo/home" XDG_CONFIG_HOME="$work/demo/home/.config" \
  "$r/usr/bin/kaocgtool" --lang en pack export "$work/demo.kaopack" > "$work/pack.out" 2>&1 ||
  { cat "$work/pack.out" >&2; fail "kaocgtool pack export failed"; }
out=$(env -i PATH=/usr/bin:/bin HOME="$work/demo/home" XDG_CONFIG_HOME="$work/demo/home/.config" \
  "$r/usr/bin/kaocgtool" --lang en pack info "$work/demo.kaopack" 2>&1) || fail "kaocgtool pack info failed: $out"
[[ "$out" == "format version 1, edition "* ]] || fail "kaocgtool pack info said '$out'"

dpkg --root="$r" "${as_user[@]}" --log="$work/dpkg.log" -r s13kaocgedit > "$work/remove.out" 2>&1 ||
  { cat "$work/remove.out" >&2; fail "dpkg -r failed"; }
left=$(find "$r" -path "$r/var" -prune -o -type f -print)
[[ -z "$left" ]] || fail "left after removal: $left"

lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.out" 2>&1 || {
  cat "$work/lintian.out" >&2; fail "lintian found errors"; }
grep -v '^N: ' "$work/lintian.out" | grep -v 'running with root privileges' >&2 || true
echo "deb package: installed, ran, removed, lintian without errors"
