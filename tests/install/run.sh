#!/usr/bin/env bash
# Install checks: the installed tree, the Debian package (built, inspected and, as root,
# installed, started and removed again) and the Windows resources, compiled with mingw and
# read back.
#
# Expects a configured and built tree in build/ (or $BUILD). Prints one PASS/FAIL/SKIP
# line per check and ends with "N passed, M failed"; exits non-zero when any check failed.
# Everything it makes lives in a temporary folder that is removed at the end, and a
# package it installed is removed again however the script ends.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
build="$(cd "${BUILD:-build}" 2>/dev/null && pwd || echo "${BUILD:-build}")"

app_id=app.velto.Editor
package=velto-editor
article_type=application/x-velto-article
icon_sizes=(16 24 32 48 64 72 96 128 256)

passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); echo "PASS: $1"; }
fail() {
  failed=$((failed + 1)); echo "FAIL: $1"
  if [ -n "${2:-}" ]; then sed 's/^/    /' <<<"$2"; fi
}
skip() { skipped=$((skipped + 1)); echo "SKIP: $1"; }
# check NAME COMMAND...: passes when the command succeeds, shows its output otherwise.
check() {
  local name=$1 out; shift
  if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}

tmp=$(mktemp -d)
# apt's unprivileged download user must be able to read the package it installs.
chmod 755 "$tmp"
package_installed_here=0

remove_package() {
  if [ "$package_installed_here" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$package" >"$tmp/apt-remove.log" 2>&1
    local status=$?
    package_installed_here=0
    return $status
  fi
}
cleanup() {
  if ! remove_package; then
    echo "cleanup: could not remove $package:" >&2
    cat "$tmp/apt-remove.log" >&2
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

finish() {
  echo
  if [ "$skipped" -gt 0 ]; then
    echo "$passed passed, $failed failed, $skipped skipped"
  else
    echo "$passed passed, $failed failed"
  fi
  [ "$failed" -eq 0 ]
  exit
}

if [ ! -f "$build/CMakeCache.txt" ] || [ ! -x "$build/velto-editor" ]; then
  fail "a built tree is present in $build" "run 'make build' first"
  finish
fi
# The install rules are read when CMake configures. A tree configured before they existed
# has none, and nothing makes CMake look again, so say how to fix it instead of failing
# every check below.
if [ ! -f "$build/CPackConfig.cmake" ]; then
  fail "the build in $build has the install rules" "configure it again: cmake -S . -B $build"
  finish
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The files every install holds, below the prefix.
expected_files() {
  echo "bin/velto-editor"
  echo "share/applications/$app_id.desktop"
  echo "share/metainfo/$app_id.metainfo.xml"
  echo "share/mime/packages/$app_id.xml"
  for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
  echo "share/icons/hicolor/scalable/apps/$app_id.svg"
}

# Width and height of a PNG file, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# desktop_value FILE KEY: the value of KEY in the [Desktop Entry] group.
desktop_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# desktop_query DATA_DIRS ARGS...: `xdg-mime query ARGS` as a GNOME desktop runs it, with
# DATA_DIRS as the system's data folders and empty user folders.
desktop_query() {
  local dirs=$1; shift
  env XDG_DATA_DIRS="$dirs" XDG_DATA_HOME="$tmp/empty/data" XDG_CONFIG_HOME="$tmp/empty/config" \
    XDG_CONFIG_DIRS="$tmp/empty/config" XDG_CURRENT_DESKTOP=GNOME xdg-mime query "$@" 2>/dev/null
}

# ---------------------------------------------------------------------------------------
echo "== installed tree"
prefix="$tmp/install prefix" # a space in the path must not break any rule
if out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  pass "cmake --install into a fresh prefix"

  actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  check "the prefix holds the program, desktop entry, metainfo, MIME package and icons, and nothing else" \
    diff <(expected_files | sort) <(echo "$actual")

  check "bin/velto-editor is the built program, executable" \
    bash -c '[ -x "$1" ] && cmp "$1" "$2"' _ "$prefix/bin/velto-editor" "$build/velto-editor"

  desktop="$prefix/share/applications/$app_id.desktop"
  check "desktop entry passes desktop-file-validate" desktop-file-validate "$desktop"
  problems=""
  while IFS='|' read -r key want; do
    got=$(desktop_value "$desktop" "$key")
    [ "$got" = "$want" ] || problems+="$key is '$got', expected '$want'"$'\n'
  done <<EOF
Type|Application
Name|veltoEditor
Exec|velto-editor %F
Icon|$app_id
Terminal|false
MimeType|$article_type;
EOF
  [[ ";$(desktop_value "$desktop" Categories)" == *";Office;"* ]] || problems+="Categories lack Office"$'\n'
  if [ -z "$problems" ]; then pass "desktop entry: name, Exec taking files, icon, the article type, Office category"
  else fail "desktop entry: name, Exec taking files, icon, the article type, Office category" "$problems"; fi

  metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
  check "metainfo passes appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
  problems=""
  grep -q "<id>$app_id</id>" "$metainfo" || problems+="id is not $app_id"$'\n'
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
    || problems+="launchable does not name $app_id.desktop"$'\n'
  grep -q "<binary>velto-editor</binary>" "$metainfo" || problems+="provides no binary velto-editor"$'\n'
  grep -q "<mediatype>$article_type</mediatype>" "$metainfo" || problems+="provides no media type $article_type"$'\n'
  grep -q "<release version=\"$version\"" "$metainfo" || problems+="no release $version"$'\n'
  if [ -z "$problems" ]; then pass "metainfo: id, launchable desktop entry, binary, media type and release $version"
  else fail "metainfo: id, launchable desktop entry, binary, media type and release $version" "$problems"; fi

  problems=""
  for size in "${icon_sizes[@]}"; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$icon" ] || continue # already reported by the file list
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] || problems+="${size}x${size}/apps holds a $got picture"$'\n'
  done
  svg="$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
  [ ! -f "$svg" ] || grep -q '<svg' "$svg" || problems+="the scalable icon is no SVG"$'\n'
  if [ -z "$problems" ]; then pass "every hicolor icon has the size of its folder; the scalable one is SVG"
  else fail "every hicolor icon has the size of its folder; the scalable one is SVG" "$problems"; fi

  # The article file type, as a desktop sees it once the system's databases know the
  # installed files: what shared-mime-info and desktop-file-utils build from them, read
  # by xdg-mime (through gio, as on a GNOME desktop). The checks run once with the
  # installed data among the data folders and once without it, so a type that the
  # system knew anyway could not pass. xdg-mime splits its folder list at spaces, so the
  # data is looked at from a copy in a folder without one.
  desktop_data="$tmp/desktop-data"
  cp -r "$prefix/share" "$desktop_data"
  check "update-mime-database reads the MIME package" update-mime-database "$desktop_data/mime"
  check "update-desktop-database reads the desktop entry" update-desktop-database "$desktop_data/applications"
  mkdir -p "$tmp/empty/data" "$tmp/empty/config" "$tmp/files"
  for name in notes.article "Holiday plan.PAGE" data.json; do echo '[{"type":"meta"}]' >"$tmp/files/$name"; done
  problems=""
  # WANT is the type expected, or with a leading "!" the type that must not come out.
  while IFS='|' read -r name dirs want; do
    got=$(desktop_query "$dirs" filetype "$tmp/files/$name")
    if [ "${want#!}" != "$want" ]; then
      [ "$got" != "${want#!}" ] || problems+="'$name' with data folders $dirs is '$got'"$'\n'
    else
      [ "$got" = "$want" ] || problems+="'$name' with data folders $dirs is '$got', expected '$want'"$'\n'
    fi
  done <<EOF
notes.article|$desktop_data:/usr/share|$article_type
Holiday plan.PAGE|$desktop_data:/usr/share|$article_type
data.json|$desktop_data:/usr/share|application/json
notes.article|/usr/share|!$article_type
EOF
  got=$(desktop_query "$desktop_data:/usr/share" default "$article_type")
  [ "$got" = "$app_id.desktop" ] || problems+="the default program for $article_type is '$got', expected $app_id.desktop"$'\n'
  got=$(desktop_query /usr/share default "$article_type")
  [ -z "$got" ] || problems+="without the prefix, $article_type still opens with '$got'"$'\n'
  if [ -z "$problems" ]; then pass "xdg-mime: .article and .page files are $article_type, opened by $app_id.desktop"
  else fail "xdg-mime: .article and .page files are $article_type, opened by $app_id.desktop" "$problems"; fi
else
  fail "cmake --install into a fresh prefix" "$out"
fi

# ---------------------------------------------------------------------------------------
echo
echo "== Debian package"
deb=""
if out=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" 2>&1); then
  deb=$(ls "$tmp"/pkg/*.deb 2>/dev/null | head -n 1)
fi
if [ -n "$deb" ]; then
  pass "cpack builds $(basename "$deb")"

  problems=""
  while IFS='|' read -r field want; do
    got=$(dpkg-deb -f "$deb" "$field")
    [ "$got" = "$want" ] || problems+="$field is '$got', expected '$want'"$'\n'
  done <<EOF
Package|$package
Version|$version
Section|editors
Architecture|$(dpkg --print-architecture)
EOF
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || problems+="no Maintainer"$'\n'
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || problems+="no long description"$'\n'
  if [ -z "$problems" ]; then pass "control fields: name, version $version, section, architecture, maintainer, description"
  else fail "control fields: name, version $version, section, architecture, maintainer, description" "$problems"; fi

  # Every runtime library must be declared, with a minimum version this machine meets
  # (otherwise the package could never be installed where it was built).
  depends=$(dpkg-deb -f "$deb" Depends)
  needed=(libgtk-4-1 libwebkitgtk-6.0-4 libbrotli1 libc6)
  readelf -d "$build/velto-editor" 2>/dev/null | grep -q 'libstdc++\.so' && needed+=(libstdc++6)
  problems=""
  for dep in "${needed[@]}"; do
    entries=$(tr ',' '\n' <<<"$depends" | awk -v dep="$dep" '$1 == dep { sub(/^ +/, ""); print }')
    if [ -z "$entries" ]; then problems+="$dep is not declared"$'\n'; continue; fi
    have=$(dpkg-query -W -f='${Version}' "$dep" 2>/dev/null)
    while read -r entry; do
      min=$(sed -n 's/.*(>= *\([^)]*\)).*/\1/p' <<<"$entry")
      if [ -z "$min" ]; then problems+="'$entry' has no minimum version"$'\n'
      elif [ -n "$have" ] && ! dpkg --compare-versions "$have" ge "$min"; then
        problems+="'$entry' is not met by the installed $have"$'\n'
      fi
    done <<<"$entries"
  done
  if [ -z "$problems" ]; then pass "Depends declares ${needed[*]} with minimum versions met here"
  else fail "Depends declares ${needed[*]} with minimum versions met here" "Depends: $depends"$'\n'"$problems"; fi

  # Contents: the same files as the install, below /usr, owned by root, with plain modes.
  listing=$(dpkg-deb -c "$deb")
  problems=$(diff <(expected_files | sed 's|^|./usr/|' | sort) \
                  <(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort))
  bad_modes=$(awk '$1 !~ /^d/ && $2 != "root/root" { print "owner " $2 ": " $6 }
                   $6 == "./usr/bin/velto-editor" && $1 != "-rwxr-xr-x" { print "mode " $1 ": " $6 }
                   $1 !~ /^d/ && $6 != "./usr/bin/velto-editor" && $1 != "-rw-r--r--" { print "mode " $1 ": " $6 }' <<<"$listing")
  if [ -z "$problems$bad_modes" ]; then pass "package holds the installed files under /usr, root-owned, 0755/0644"
  else fail "package holds the installed files under /usr, root-owned, 0755/0644" "$problems$bad_modes"; fi

  # Installing changes this machine, so it runs only as root, only when the package is
  # not installed already (a copy somebody installed on purpose is left alone), and the
  # exit trap removes it again whatever happens in between.
  if [ "$(id -u)" -ne 0 ]; then
    skip "installing the package needs root"
  elif [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ]; then
    skip "$package is already installed on this machine; it is not touched"
  else
    package_installed_here=1
    if out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" 2>&1) \
       && [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ]; then
      pass "apt-get installs the package"

      # Start it the way the desktop does: the entry's Exec (its program, without the
      # files it takes), found on an ordinary PATH. Home and XDG folders point into the
      # temporary folder so that the run leaves nothing behind in root's home.
      exec_line=$(desktop_value "/usr/share/applications/$app_id.desktop" Exec)
      resolved=$(PATH=/usr/local/bin:/usr/bin:/bin command -v "${exec_line%% *}")
      mkdir -p "$tmp/home" && mkdir -m 700 "$tmp/runtime"
      if [ "$resolved" != /usr/bin/velto-editor ]; then
        fail "the desktop entry starts /usr/bin/velto-editor" "Exec '$exec_line' resolves to '$resolved'"
      elif out=$(env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
                   XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/runtime" VELTO_WINDOW_LOG="$tmp/program.log" \
                   timeout 90 xvfb-run -a -s "-screen 0 1600x1200x24" "$here/window-shows.sh" "$resolved" 2>&1); then
        pass "the installed program opens its veltoEditor window under Xvfb"
      else
        fail "the installed program opens its veltoEditor window under Xvfb" \
          "$out"$'\n'"program output:"$'\n'"$(tail -n 20 "$tmp/program.log" 2>/dev/null)"
      fi

      # dpkg's triggers rebuild the system's MIME and desktop databases from the
      # installed files; a desktop then knows the type and its program.
      mkdir -p "$tmp/empty/data" "$tmp/empty/config" "$tmp/files"
      echo '[]' >"$tmp/files/installed.article"
      got_type=$(desktop_query /usr/local/share:/usr/share filetype "$tmp/files/installed.article")
      got_program=$(desktop_query /usr/local/share:/usr/share default "$article_type")
      if [ "$got_type" = "$article_type" ] && [ "$got_program" = "$app_id.desktop" ]; then
        pass "once installed, .article files are $article_type and open with $app_id.desktop"
      else
        fail "once installed, .article files are $article_type and open with $app_id.desktop" \
          "type '$got_type', program '$got_program'"
      fi
    else
      fail "apt-get installs the package" "$out"
    fi

    if remove_package && [ -z "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -x installed)" ] \
       && [ ! -e /usr/bin/velto-editor ] && [ ! -e "/usr/share/applications/$app_id.desktop" ]; then
      pass "apt-get remove takes the package and its files away again"
    else
      fail "apt-get remove takes the package and its files away again" "$(cat "$tmp/apt-remove.log" 2>/dev/null)"
    fi
  fi
else
  fail "cpack builds a .deb" "$out"
fi

# ---------------------------------------------------------------------------------------
echo
echo "== Windows resources"
win="$tmp/win"
mkdir -p "$win"

# build_program DIR: the icon group from host/icons, the resource script compiled with
# windres and linked into a tiny program, DIR/velto-editor.exe. The script's own files
# are looked up in DIR first, so a test can put altered copies there.
build_program() {
  local dir=$1
  [ -f "$dir/velto-editor.ico" ] || host/windows/make-icon.sh "$dir/velto-editor.ico" || return 1
  (cd "$dir" && x86_64-w64-mingw32-windres -I "$root/host/windows" \
      -i "$( [ -f velto-editor.rc ] && echo velto-editor.rc || echo "$root/host/windows/velto-editor.rc")" \
      -o resources.o) || return 1
  x86_64-w64-mingw32-g++ -mwindows -o "$dir/velto-editor.exe" "$here/tiny-winmain.cpp" "$dir/resources.o"
}

missing=""
for tool in x86_64-w64-mingw32-windres x86_64-w64-mingw32-g++ wrestool icotool node; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
if [ -n "$missing" ]; then
  fail "Windows resource tools are installed" "missing:$missing (tools/setup.sh installs them)"
elif ! out=$(build_program "$win" 2>&1); then
  fail "the resource script compiles and links into a program" "$out"
else
  pass "the resource script compiles and links into a program"
  # The reader's own PASS/FAIL lines are counted as checks of this script.
  out=$(node "$here/check-windows-resources.mjs" "$win/velto-editor.exe" host/icons \
          host/windows/velto-editor.manifest "$version" 2>&1)
  status=$?
  echo "$out" | grep -E '^(PASS|FAIL): '
  passed=$((passed + $(grep -c '^PASS: ' <<<"$out")))
  failed=$((failed + $(grep -c '^FAIL: ' <<<"$out")))
  if [ $status -ne 0 ] && ! grep -q '^FAIL: ' <<<"$out"; then
    fail "reading the resources back" "$out"
  fi

  # The reader must see faults, not only pass good files: a program built from an altered
  # script (wrong OS field and file version string, an extra manifest declaration) and an
  # icon whose 256-pixel picture is a bitmap fails exactly the checks that cover them.
  bad="$tmp/win-bad"
  mkdir -p "$bad"
  sed -e 's/0x40004/0x4/' -e 's/"FileVersion", *"[^"]*"/"FileVersion", "9.9.9"/' \
    host/windows/velto-editor.rc >"$bad/velto-editor.rc"
  sed 's|</dependency>|</dependency><trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"/>|' \
    host/windows/velto-editor.manifest >"$bad/velto-editor.manifest"
  bitmaps=()
  for size in "${icon_sizes[@]}"; do bitmaps+=("host/icons/$app_id-$size.png"); done
  if icotool -c -b 32 -o "$bad/velto-editor.ico" "${bitmaps[@]}" && out=$(build_program "$bad" 2>&1); then
    got=$(node "$here/check-windows-resources.mjs" "$bad/velto-editor.exe" host/icons \
            host/windows/velto-editor.manifest "$version" 2>&1 | sed -n 's/^FAIL: \([^:]*\):.*/\1/p')
    want=$(printf '%s\n' \
      "fixed file info holds versions $version.0, flags, OS and type" \
      "string table \"000004b0\" holds exactly the four identity strings" \
      "256 px picture is the source PNG, 32 bits per pixel" \
      "manifest is the Common Controls 6 dependency and nothing else")
    if [ "$got" = "$want" ]; then pass "the reader fails an altered version resource, icon and manifest"
    else fail "the reader fails an altered version resource, icon and manifest" "failed checks:"$'\n'"$got"; fi
  else
    fail "the altered program builds" "$out"
  fi
fi

finish
