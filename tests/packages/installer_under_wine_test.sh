#!/usr/bin/env bash
# The Windows installer as a player runs it, silently, under Wine in a
# fresh prefix:
#   installer_under_wine_test.sh SETUP.exe FOLDER.zip VERSION
# - it installs for the user without administrator rights into
#   %LOCALAPPDATA%\Programs\S13KaoCgEdit exactly the files of the zip, and
#   registers its uninstaller under HKCU;
# - the installed kaocgtool.exe runs from there with the DLLs installed
#   beside it (no search path of the build's) and names the version;
# - the installed editor, when the packages hold it, starts on a virtual
#   screen on a demo installation in the prefix and ends once its list is
#   filled with faces;
# - the uninstaller removes every file, folder, shortcut and registry key
#   it made, and leaves the user's faces and the game alone.
set -euo pipefail
setup=$(realpath "$1") zip=$(realpath "$2") version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH DISPLAY
mkdir -p "$HOME"
cd "$work"
finish() {
  local status=$?
  wineserver -k 2>/dev/null || true
  ((status == 0)) && rm -rf "$work"
  ((status == 0)) || echo "kept for a look: $work" >&2
  return "$status"
}
trap finish EXIT
win() { wine "$@" 2>/dev/null; }
# cmd echoes a path with spaces inside the quotes Wine put around it.
unix_of() { winepath -u "$(win cmd /c echo "$1" | tr -d '\r"')" 2>/dev/null; }
# The prefix's files and folders outside Wine's own system folder. The
# uninstaller runs from a copy of itself in the temporary folder, which it
# leaves to be deleted at the next start of Windows (wineboot -r below);
# that empty folder of its own is all a folder list may show there.
tree() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -type f -print | LC_ALL=C sort)
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -type d ! -path '*/Temp/~nsu*.tmp' -print |
     LC_ALL=C sort)
}

wineboot -i >/dev/null 2>&1; wineserver -w
tree > "$work/before"

win "$setup" /S || fail "the installer ended with $?"
wineserver -w
inst=$(unix_of '%LOCALAPPDATA%\Programs\S13KaoCgEdit')
[[ -d "$inst" ]] || fail "nothing in $inst"

mkdir -p "$work/zip"; (cd "$work/zip" && unzip -q "$zip")
packed="$work/zip/S13KaoCgEdit-$version"
[[ -d "$packed" ]] || fail "the zip holds no folder S13KaoCgEdit-$version"
(cd "$packed" && find . -type f | LC_ALL=C sort) > "$work/zip.files"
(cd "$inst" && find . -type f ! -path ./Uninstall.exe | LC_ALL=C sort) > "$work/installed.files"
diff -u "$work/zip.files" "$work/installed.files" >&2 || fail "the installed files are not the zip's"
while IFS= read -r f; do cmp -s "$packed/$f" "$inst/$f" || fail "$f differs from the zip's"; done < "$work/zip.files"
[[ -f "$inst/Uninstall.exe" ]] || fail "no uninstaller"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\S13KaoCgEdit'
win reg query "$key" /v UninstallString | grep -q 'Programs\\S13KaoCgEdit\\Uninstall.exe' ||
  fail "the uninstaller is not registered"
win reg query "$key" /v DisplayVersion | grep -q "$version" || fail "registered without the version"

out=$(win "$inst/kaocgtool.exe" --version | tr -d '\r') || fail "the installed kaocgtool.exe did not run"
[[ "$out" == "kaocgtool $version" ]] || fail "kaocgtool.exe --version said '$out'"

# The game and the user's faces, which the uninstaller must leave alone.
win "$inst/kaocgtool.exe" demo-install "$work/demo" --shipped-faces 3 --quiet >/dev/null || fail "demo-install"
mkdir -p "$WINEPREFIX/drive_c/Games"
mv "$work/demo/game" "$WINEPREFIX/drive_c/Games/Velmora13"
win reg add 'HKCU\Software\ZEVA\Velmora13VT\Install' /v InstallInfo /t REG_SZ /d 'C:\Games\Velmora13\' /f >/dev/null
win reg add 'HKCU\SOFTWARE\ZEVA\VELMORA13VT\CONFIGS' /f >/dev/null
docs=$(unix_of '%USERPROFILE%\Documents')
mkdir -p "$docs/ZEVA/Velmora13"
echo "a face of the user's" > "$docs/ZEVA/Velmora13/kaoeditvt.s13"

if [[ -f "$packed/S13KaoCgEdit.exe" ]]; then
  menu=$(unix_of '%APPDATA%\Microsoft\Windows\Start Menu\Programs')
  [[ -f "$menu/『セルヴァリン』 顔変更エディタ.lnk" ]] || fail "no Start-menu entry in $menu"
  # As a player starts it: the Windows platform plugin the packages carry,
  # on a screen of its own (Qt's offscreen plugin does not paint under Wine,
  # so a list filled there never reports its first paint). The prefix's
  # processes so far ran without a screen: they end first.
  command -v xvfb-run >/dev/null || fail "xvfb-run is missing (scripts/deps.sh installs it)"
  wineserver -k 2>/dev/null || true; wineserver -w
  status=0
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" wine "$inst/S13KaoCgEdit.exe" --exit-when-filled \
    > "$work/editor.out" 2>&1 || status=$?
  wineserver -k 2>/dev/null || true; wineserver -w
  ((status == 0)) || { cat "$work/editor.out" >&2; fail "the installed editor ended with $status"; }
else
  echo "SKIP: the editor's start and Start-menu entry: the packages hold kaocgtool only" \
       "(no Qt for Windows in the cache; scripts/package.sh without --core builds it)"
fi

win "$inst/Uninstall.exe" /S || fail "the uninstaller ended with $?"
wineserver -w
wineboot -r >/dev/null 2>&1; wineserver -w
[[ ! -e "$inst" ]] || fail "left behind: $(find "$inst")"
if win reg query "$key" >/dev/null 2>&1; then fail "the uninstall key is still there"; fi
grep -qx "a face of the user's" "$docs/ZEVA/Velmora13/kaoeditvt.s13" || fail "the user's faces were touched"
[[ -d "$WINEPREFIX/drive_c/Games/Velmora13/grp" ]] || fail "the game was touched"
rm -rf "$docs/ZEVA" "$WINEPREFIX/drive_c/Games"
tree > "$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "the prefix differs from before the installation"
echo "installer: installed, ran, uninstalled without a trace"
