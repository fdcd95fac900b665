#!/bin/sh
# Runs fuzz targets built in build-fuzz/ (./setup.sh --fuzz).
#   fuzz/run.sh SECONDS [TARGET...]   each target (default: all) for SECONDS, one after another
# Every target first replays its kept regression inputs (fuzz/regressions/TARGET/), then
# fuzzes from a corpus in build-fuzz/corpus/TARGET seeded with the bundled content files it
# reads (and fuzz/seeds/TARGET/), with the dictionary fuzz/content.dict. A crash stops the
# run with status 1 and leaves its input as build-fuzz/crashes/TARGET-crash-*: copy it into
# fuzz/regressions/TARGET/ once fixed. Extra libFuzzer options go in $FUZZ_OPTIONS;
# FUZZ_AT_ONCE=N runs N targets side by side.
set -eu
cd "$(dirname "$0")/.."
ALL="story_book actor_names scene appearance backgrounds language_table screen prefab animator avatar prefs ambience
sprite_sheet picture sound drive_script prefab_chain"
SECONDS_EACH=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
TARGETS=${*:-$ALL}
C=content/Dovra
# What system libraries keep for the whole process (fontconfig's cache, which drive_script's
# drawing fills) is not a leak of ours: the test suite's suppressions.
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

seeds() {
    case "$1" in
        story_book) echo $C/XML/StoryBook.xml ;;
        actor_names) echo $C/XML/ActorNames.xml ;;
        scene) echo $C/XML/[0-9]*/_*/*.xml ;;
        appearance) echo $C/XML/EditorCharacter.xml ;;
        backgrounds) echo $C/XML/backgroundAll.json ;;
        language_table) echo $C/XML/Language/*.xml ;;
        screen) echo $C/Screens/*.json ;;
        prefab) find $C/Prefabs -name '*.json' ;;
        animator) echo $C/Animators/*.json ;;
        ambience) echo $C/XML/BackgroundSound.json ;;
        sprite_sheet) echo $C/Texture/*.json ;;
        picture) echo $C/Outfits/HairTypes/*.png ;;
        sound) echo $C/Audio/Effects/*.ogg $C/AudioEffect/*.ogg ;;
        avatar | prefs | drive_script | prefab_chain) ;;
    esac
}

# One target: its kept inputs replayed, then SECONDS_EACH of fuzzing. Prints its figures;
# status 1 when it crashed or a kept input fails.
run_target() {
    t=$1
    bin=build-fuzz/fuzz/${t}_fuzz
    corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    for f in $(seeds "$t"); do cp "$f" "$corpus/"; done
    [ -d fuzz/seeds/$t ] && cp fuzz/seeds/$t/* "$corpus/"
    if [ -d fuzz/regressions/$t ] && [ -n "$(ls fuzz/regressions/$t)" ]; then
        "$bin" fuzz/regressions/$t/* >build-fuzz/crashes/$t-regressions.log 2>&1 ||
            { tail -n 40 build-fuzz/crashes/$t-regressions.log; echo "$t: a kept regression input fails"; return 1; }
    fi
    start=$(date +%s)
    # shellcheck disable=SC2086
    "$bin" -max_total_time="$SECONDS_EACH" -dict=fuzz/content.dict -artifact_prefix=build-fuzz/crashes/$t- \
        -print_final_stats=1 ${FUZZ_OPTIONS:-} "$corpus" >build-fuzz/crashes/$t.log 2>&1 ||
        { tail -n 60 build-fuzz/crashes/$t.log; echo "$t: crash; input in build-fuzz/crashes/"; return 1; }
    echo "$t: $(grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build-fuzz/crashes/$t.log | tr '\n' ' ')" \
        "seconds: $(($(date +%s) - start))"
}

for t in $TARGETS; do
    [ -x "build-fuzz/fuzz/${t}_fuzz" ] || { echo "no build-fuzz/fuzz/${t}_fuzz: build it with ./setup.sh --fuzz" >&2; exit 2; }
done
mkdir -p build-fuzz/crashes
# FUZZ_AT_ONCE targets run side by side (default one at a time), each still for SECONDS_EACH.
AT_ONCE=${FUZZ_AT_ONCE:-1}
status=0
running=""
finish() {
    for job in $running; do
        wait "${job%%:*}" || status=1
        cat "build-fuzz/crashes/${job#*:}.summary"
    done
    running=""
}
for t in $TARGETS; do
    echo "fuzzing $t for ${SECONDS_EACH}s"
    run_target "$t" >"build-fuzz/crashes/$t.summary" 2>&1 &
    running="$running $!:$t"
    [ "$(echo $running | wc -w)" -lt "$AT_ONCE" ] || finish
done
finish
[ "$status" = 0 ] || echo "a target failed: see above; its input is in build-fuzz/crashes/" >&2
exit "$status"
