#!/usr/bin/env bash
# Runs kaocgtool.exe under Wine against a fresh prefix made by wineboot, with
# a demo installation copied into drive C: and named by "wine reg add", as a
# Windows user's machine has it.
#   kaocgtool_under_wine.sh TOOL.exe WORKDIR CASE
# CASE: list | set | import | set-while-game-runs | import-while-game-runs
set -euo pipefail
tool=$1 work=$2 case=$3
rm -rf "$work"; mkdir -p "$work/home"
cd "$work"
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
fail() { echo "FAIL: $*" >&2; exit 1; }

wineboot -i >/dev/null 2>&1
wine "$tool" demo-install "$work/demo" --shipped-faces 3 --quiet >/dev/null
mkdir -p "$WINEPREFIX/drive_c/Games"
# Moved, not copied: each case holds a whole installation (about 1 GB).
mv "$work/demo/game" "$WINEPREFIX/drive_c/Games/Velmora13"
wine reg add 'HKCU\Software\ZEVA\Velmora13VT\Install' /v InstallInfo /t REG_SZ /d 'C:\Games\Velmora13\' /f >/dev/null
wine reg add 'HKCU\SOFTWARE\ZEVA\VELMORA13VT\CONFIGS' /f >/dev/null

# The prefix user's Documents, as the known-folder function gives it.
docs=$(wine cmd /c echo '%USERPROFILE%\Documents' | tr -d '\r')
docs_unix=$(winepath -u "$docs")
user_folder="$docs_unix/ZEVA/Velmora13"
ids="$user_folder/kaoeditvt.s13"
game_running="『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、実行してください。"

snapshot() { find "$user_folder" -type f -exec md5sum {} + 2>/dev/null | sort; }

# The game stands for itself by holding its named mutex, as a Windows
# program of its own.
holder=
hold_game_mutex() {
  wine "$tool" --lang en hold-mutex ZEVA_VELMORA_13_MUTEX > "$work/holder.out" 2>&1 &
  holder=$!
  # A Windows program's first start in a fresh prefix can take a while on a
  # busy machine.
  for _ in $(seq 600); do grep -q '^holding' "$work/holder.out" && return 0; sleep 0.1; done
  fail "the mutex holder did not start"
}
release() {
  if [[ -n "$holder" ]]; then
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=
  fi
}
# A case that passed leaves nothing behind; a failed one keeps its folder
# for a look.
finish() {
  local status=$?
  release
  if ((status == 0)); then
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
  fi
  return "$status"
}
trap finish EXIT

picture() {
  wine "$tool" face export 0 "$work/face.png" >/dev/null 2>&1 ||
    wine "$tool" face export 1 "$work/face.png" >/dev/null
}

case "$case" in
  list)
    wine "$tool" officers list > "$work/list.txt" || fail "officers list failed"
    rows=$(wc -l < "$work/list.txt")
    (( rows > 1400 )) || fail "officers list gave $rows lines"
    ;;
  set)
    wine "$tool" officers set 5 1700 > "$work/out.txt" 2> "$work/err.txt" || { cat "$work/err.txt" >&2; fail "officers set failed"; }
    [[ -s "$ids" ]] || fail "no face assignments in $ids"
    wine "$tool" officers list | grep -q . || fail "list after set"
    ;;
  import)
    picture
    wine "$tool" face import 1705 "$work/face.png" > "$work/out.txt" 2> "$work/err.txt" || { cat "$work/err.txt" >&2; fail "face import failed"; }
    [[ -s "$user_folder/GRP/EDIT_KAO_L.S13" || -s "$user_folder/GRP/EDIT_KAO_L.s13" ]] || fail "no editable archive in $user_folder/GRP"
    ;;
  set-while-game-runs|import-while-game-runs)
    # A first run copies the editable archives, so that "writes nothing"
    # is seen on files that exist.
    wine "$tool" officers set 5 1700 >/dev/null 2>&1 || fail "the first officers set failed"
    picture
    before=$(snapshot)
    hold_game_mutex
    if [[ $case == set-while-game-runs ]]; then
      status=0; wine "$tool" --lang ja officers set 5 1701 > "$work/out.txt" 2> "$work/err.txt" || status=$?
    else
      status=0; wine "$tool" --lang ja face import 1705 "$work/face.png" > "$work/out.txt" 2> "$work/err.txt" || status=$?
    fi
    release
    (( status != 0 )) || fail "the command succeeded while the game ran"
    grep -qF "$game_running" "$work/err.txt" || { cat "$work/err.txt" >&2; fail "no message 421"; }
    [[ "$(snapshot)" == "$before" ]] || fail "files changed while the game ran"
    ;;
  *) fail "unknown case $case" ;;
esac
echo "ok: $case"
