#!/usr/bin/env bash
# Checks of the installed files and the Debian package, one per call:
#
#   package_check.sh build            PKG   make the .debs (scripts/make-deb.sh) and install under PKG/prefix
#   package_check.sh desktop          PKG   the launcher validates, with nothing to say
#   package_check.sh metainfo         PKG   the AppStream metainfo validates offline
#   package_check.sh lintian          PKG   lintian finds no error in the .debs
#   package_check.sh libretro         PKG   libretro-mrvosk holds the core and its info where RetroArch looks
#   package_check.sh manual           PKG   the manual renders with no warning
#   package_check.sh manual-options   PKG   every option of --help is in the manual, and back
#   package_check.sh depends          PKG   FFmpeg's libraries are needed just when the program records clips
#   package_check.sh icons            PKG   every hicolor icon is a square RGBA PNG of its size
#   package_check.sh licence          PKG   the installed copyright carries LICENSE word for word
#   package_check.sh plays            PKG   the installed program plays a short key script headless
set -euo pipefail
what=$1
pkg=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$pkg/prefix
share=$prefix/share
fail() {
    echo "package_check $what: $*" >&2
    exit 1
}

rendered_manual() {
    MANWIDTH=100 man -E UTF-8 -l "$share/man/man6/mrvosk.6.gz" 2>/dev/null | col -b
}

case $what in
build)
    "$source_dir/scripts/make-deb.sh" "$pkg/build" >/dev/null
    rm -rf "$prefix"
    cmake --install "$pkg/build" --prefix "$prefix" >/dev/null
    ;;
desktop)
    out=$(desktop-file-validate "$share"/applications/*.desktop 2>&1) || fail "$out"
    [ -z "$out" ] || fail "$out"
    grep -qx 'Categories=Game;ArcadeGame;' "$share"/applications/*.desktop || fail "categories"
    ;;
metainfo)
    out=$(appstreamcli validate --no-net --no-color --pedantic "$share"/metainfo/*.metainfo.xml 2>&1) ||
        fail "$out"
    # Not even a pedantic remark.
    ! grep -qE '^[EWIP]: ' <<<"$out" || fail "$out"
    ;;
lintian)
    # Running as root (CI) lintian says it is not recommended; that is not about the package.
    lintian --fail-on error,warning "$pkg"/build/mrvosk_*.deb "$pkg"/build/libretro-mrvosk_*.deb
    ;;
libretro)
    triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    core=usr/lib/$triplet/libretro/mrvosk_libretro.so
    info=usr/share/libretro/info/mrvosk_libretro.info
    files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }
    expected=$(printf '%s\n' "$core" "$info" usr/share/doc/libretro-mrvosk/changelog.gz \
        usr/share/doc/libretro-mrvosk/copyright | sort)
    got=$(files "$pkg"/build/libretro-mrvosk_*.deb)
    [ "$got" = "$expected" ] || fail "libretro-mrvosk holds:"$'\n'"$got"
    ! files "$pkg"/build/mrvosk_*.deb | grep -q libretro || fail "the game's package holds the core"
    dpkg-deb -f "$pkg"/build/libretro-mrvosk_*.deb Enhances | grep -qx retroarch ||
        fail "libretro-mrvosk does not say it enhances retroarch"
    # Only the libretro calls leave the core, and the two its other copies in one process make
    # (host/libretro/other_copies.h).
    exported=$(nm -D --defined-only "$prefix/lib/$triplet/libretro/mrvosk_libretro.so" |
        awk '{ print $3 }' | grep -v -e '^retro_' -e '^mrvosk_libretro_saved_into$' \
            -e '^mrvosk_libretro_key_event$' || true)
    [ -z "$exported" ] || fail "the core exports more than the retro_ calls:" $exported
    for field in 'display_name = "Mr. Vosk"' 'license = "MIT"' 'supports_no_game = "true"'; do
        grep -qxF "$field" "$share/libretro/info/mrvosk_libretro.info" || fail "the info file lacks $field"
    done
    ;;
manual)
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$share/man/man6/mrvosk.6.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$warnings"
    ;;
depends)
    game_depends=$(dpkg-deb -f "$pkg"/build/mrvosk_*.deb Depends)
    core_depends=$(dpkg-deb -f "$pkg"/build/libretro-mrvosk_*.deb Depends)
    refusal=$("$prefix/games/mrvosk" --headless --video "$pkg/no-such-folder/x.mkv" 2>&1 || true)
    if grep -q "without video support" <<<"$refusal"; then
        ! grep -q libav <<<"$game_depends" || fail "a program without clips depends on FFmpeg: $game_depends"
    else
        for library in libavformat libavcodec libswscale libavutil; do
            grep -q "$library" <<<"$game_depends" || fail "the package does not depend on $library: $game_depends"
        done
    fi
    ! grep -q libav <<<"$core_depends" || fail "the libretro core depends on FFmpeg: $core_depends"
    ;;
manual-options)
    help_options=$("$prefix/games/mrvosk" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    manual_options=$(rendered_manual | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$help_options" ] || fail "--help names no option"
    missing=$(comm -23 <(echo "$help_options") <(echo "$manual_options"))
    extra=$(comm -13 <(echo "$help_options") <(echo "$manual_options"))
    [ -z "$missing" ] || fail "options in --help but not in the manual:" $missing
    [ -z "$extra" ] || fail "options in the manual but not in --help:" $extra
    ;;
icons)
    count=0
    for icon in "$share"/icons/hicolor/*/apps/*.png; do
        size=$(basename "$(dirname "$(dirname "$icon")")")
        file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }, 8-bit/color RGBA" ||
            fail "$icon: $(file -b "$icon")"
        count=$((count + 1))
    done
    [ "$count" -ge 6 ] || fail "only $count icons"
    for size in 16x16 256x256; do
        [ -f "$share/icons/hicolor/$size/apps/org.mrvosk.mrvosk.png" ] || fail "no $size icon"
    done
    ;;
licence)
    copyright=$share/doc/mrvosk/copyright
    grep -qx 'License: Expat' "$copyright" || fail "copyright names no Expat licence"
    grep -q '<project_license>MIT</project_license>' "$share"/metainfo/*.metainfo.xml ||
        fail "the metainfo names no MIT licence"
    # The text of the Expat paragraph (the second "License: Expat"; the lone dots part paragraphs)
    # against LICENSE after its title and copyright line, word for word.
    words() { tr -s ' \n' '\n\n' | grep -v '^$'; }
    installed=$(awk '/^License: Expat$/ { n++; next } n == 2' "$copyright" | grep -v '^ \.$' | words)
    upstream=$(tail -n +4 "$source_dir/LICENSE" | words)
    [ "$installed" = "$upstream" ] || fail "the copyright's Expat text is not LICENSE's"
    grep -qx 'Copyright 2026 The Mr. Vosk developers' "$source_dir/LICENSE" || fail "LICENSE holder"
    ;;
plays)
    work=$pkg/plays
    rm -rf "$work" && mkdir -p "$work"
    printf '%s\n' '150 down Space' '153 up Space' '300 down Space' '303 up Space' \
        '320 down D' '360 up D' '400 down Esc' '403 up Esc' >"$work/play.keys"
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" "$prefix/games/mrvosk" --headless \
        --time 1000 --keys play.keys --shot 380:maze.png --max-retraces 2000 >out.txt)
    file -b "$work/maze.png" | grep -q '^PNG image data, 320 x 200' || fail "no maze picture"
    ;;
*)
    fail "unknown check"
    ;;
esac
