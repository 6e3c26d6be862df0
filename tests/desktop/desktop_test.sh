#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop sees there: valid desktop
# entries, the programs behind the links in bin, the file types (a publication by its name and by
# its header, a project by its first line, other ".pub" files left alone) and the programs the
# desktop opens each type with.
#   desktop_test.sh BUILD_DIR SOURCE_DIR MIME_PROBE
set -euo pipefail
build="$1" source="$2" probe="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
share="$scratch/usr/share"

for entry in "$share"/applications/qlviewer.desktop "$share"/applications/qlauthor.desktop; do
  [ -f "$entry" ] || fail "$entry is not installed"
  desktop-file-validate "$entry" || fail "$entry does not validate"
done
for program in qlviewer qlauthor qlpub; do
  [ -x "$scratch/usr/bin/$program" ] || fail "bin/$program does not lead to a program"
done
[ -f "$share/thumbnailers/qlviewer.thumbnailer" ] || fail "no thumbnailer entry"
for icon in apps/quillon-viewer apps/quillon-author mimetypes/application-x-quillon-publication \
            mimetypes/application-x-quillon-project; do
  [ -f "$share/icons/hicolor/scalable/$icon.svg" ] || fail "icon $icon.svg is not installed"
done

# One database with the system's types and ours, as on a machine the package is installed on
# (types of one folder compete by weight; a folder earlier in the search path would shadow).
cp -n /usr/share/mime/packages/*.xml "$share/mime/packages/"
XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
XDG_DATA_DIRS="$share" update-desktop-database "$share/applications"

# The example publication and its project, made by the installed command line.
work="$scratch/work"
mkdir -p "$work"
"$scratch/usr/bin/qlpub" new "$source/examples/guide/index.htm" "$work/guide.pub" --title "Garden Guide" --filter "*.htm;*.html;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.mid;*.wav;*.avi" --force >/dev/null
"$scratch/usr/bin/qlpub" compile "$work/guide.pub" "$work/guide.htz" --force >/dev/null
cp "$work/guide.htz" "$work/guide-without-extension"
cp "$work/guide.pub" "$work/Guide Project.PUB"
printf 'A note that happens to end in .pub\r\n' > "$work/note.pub"
printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' > "$work/office.pub"
head -c 600 /dev/zero >> "$work/office.pub"

export XDG_DATA_DIRS="$share" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config"
export XDG_CONFIG_DIRS="$scratch/config-dirs" XDG_CURRENT_DESKTOP=X-Generic
check_type() {
  local file="$1" expected="$2" got
  got="$("$probe" "$file")"
  [ "$got" = "$expected" ] || fail "$(basename "$file") is $got, expected $expected"
  echo "ok: $(basename "$file") -> $got"
}
check_type "$work/guide.htz" application/x-quillon-publication
check_type "$work/guide-without-extension" application/x-quillon-publication
check_type "$work/guide.pub" application/x-quillon-project
check_type "$work/Guide Project.PUB" application/x-quillon-project
[ "$("$probe" "$work/note.pub")" != application/x-quillon-project ] || fail "a plain text .pub is claimed"
[ "$("$probe" "$work/office.pub")" != application/x-quillon-project ] || fail "another program's .pub is claimed"

check_default() {
  local type="$1" expected="$2" got
  got="$(xdg-mime query default "$type")"
  [ "$got" = "$expected" ] || fail "$type opens with '$got', expected $expected"
  echo "ok: $type opens with $got"
}
check_default application/x-quillon-publication qlviewer.desktop
check_default application/x-quillon-project qlauthor.desktop
echo "desktop files: all checks passed"
