#!/bin/sh
# Makes every bundled sound of the story with sox: the interface and phone effects, the
# music of each scene and screen, and the ambience effects of the stage backgrounds. Each
# sound is a mono OGG Vorbis file with a descriptor beside it ({"file", "length"}), so the
# headless players know when a clip ends. The output is committed; run this again after
# changing a recipe:  tools/make-sounds.sh
set -eu
cd "$(dirname "$0")/.."
AUDIO=content/Dovra/Audio
EFFECTS=$AUDIO/Effects
AMBIENCE=content/Dovra/AudioEffect
mkdir -p "$EFFECTS" "$AMBIENCE"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
RATE=22050

# make OUT_WITHOUT_EXT SOX_SYNTH_ARGS... : synthesises, normalises, encodes, describes.
make() {
    out=$1
    shift
    sox -V1 -n -r $RATE -c 1 "$TMP/raw.wav" "$@"
    sox "$TMP/raw.wav" -C 0 "$out.ogg" norm -3
    length=$(soxi -D "$out.ogg")
    printf '{"file": "%s", "length": %s}\n' "$(basename "$out").ogg" "$length" >"$out.json"
}

# chord OUT SECONDS NOTE... : a soft pad on the notes, slow swell, for looping music.
chord() {
    out=$1
    len=$2
    shift 2
    voices=""
    for n in "$@"; do voices="$voices sine $n"; done
    sox -V1 -n -r $RATE -c 1 "$TMP/pad.wav" synth "$len" $voices tremolo 0.2 30 fade q 1.5 "$len" 1.5
}

# music OUT SECONDS BED NOTES... : a pad over a noise bed (brown: sea, pink: wind/crowd).
music() {
    out=$1
    len=$2
    bed=$3
    shift 3
    chord "$out" "$len" "$@"
    case $bed in
        sea) sox -V1 -n -r $RATE -c 1 "$TMP/bed.wav" synth "$len" brownnoise tremolo 0.12 80 lowpass 600 vol 0.5 ;;
        wind) sox -V1 -n -r $RATE -c 1 "$TMP/bed.wav" synth "$len" pinknoise tremolo 0.3 70 bandpass 900 400 vol 0.4 ;;
        crowd) sox -V1 -n -r $RATE -c 1 "$TMP/bed.wav" synth "$len" pinknoise tremolo 3 40 bandpass 500 300 vol 0.35 ;;
        none) sox -V1 -n -r $RATE -c 1 "$TMP/bed.wav" trim 0 "$len" ;;
    esac
    sox -m "$TMP/pad.wav" "$TMP/bed.wav" "$TMP/mix.wav"
    sox "$TMP/mix.wav" -C 0 "$out.ogg" norm -4
    length=$(soxi -D "$out.ogg")
    printf '{"file": "%s", "length": %s}\n' "$(basename "$out").ogg" "$length" >"$out.json"
}

# --- interface and phone effects
make "$EFFECTS/0.Phone" synth 0.4 sine 1200 sine 1500 tremolo 20 90 repeat 1 pad 0 0.6 fade 0 2 0.05
make "$EFFECTS/0.Calling" synth 1 sine 425 pad 0 1 fade 0.02 1 0.02
make "$EFFECTS/0.PhoneSMS" synth 0.08 sine 1800 pad 0 0.06 repeat 1 fade 0 0.3 0.02
make "$EFFECTS/0.PhotoCamera" synth 0.12 whitenoise highpass 2000 fade 0 0.12 0.1 pad 0 0.05 repeat 1
make "$EFFECTS/0.PhoneEndCall" synth 0.15 sine 620 pad 0 0.1 repeat 2 fade 0 0.75 0.05
make "$EFFECTS/0.ClickInterface" synth 0.03 sine 900 fade 0 0.03 0.02
make "$EFFECTS/0.ClickChoiser" synth 0.12 pluck 660 fade 0 0.12 0.08
make "$EFFECTS/0.ClickNext" synth 0.03 sine 1300 fade 0 0.03 0.02
# Story effects played by the scenes' "SoundOn" actions.
make "$EFFECTS/Bell" synth 2.5 sine 392 sine 784 sine 1176 fade 0 2.5 2.4
make "$EFFECTS/Thunder" synth 2.5 brownnoise lowpass 200 fade 0.05 2.5 2 vol 2
make "$EFFECTS/Gulls" synth 0.35 sine 1400-900 tremolo 18 60 pad 0 0.25 repeat 2 fade 0 1.8 0.2

# --- music: one loop for each scene's sound, the menu and the flybys
music "$AUDIO/Sea_Calm" 12 sea 220 277.18 329.63
music "$AUDIO/Sea_Evening" 12 sea 196 246.94 293.66
music "$AUDIO/Wind_High" 12 wind 174.61 220 261.63
music "$AUDIO/House_Quiet" 12 none 146.83 220 293.66
music "$AUDIO/Village_Morning" 12 none 261.63 329.63 392
music "$AUDIO/Festival_Crowd" 12 crowd 293.66 369.99 440
music "$AUDIO/StormTension" 12 wind 110 130.81 155.56
music "$AUDIO/MainTheme" 12 sea 233.08 293.66 349.23
music "$AUDIO/Flyby" 8 wind 261.63 349.23 440

# --- ambience effects of the stage backgrounds
make "$AMBIENCE/Gull" synth 0.35 sine 1400-900 tremolo 18 60 pad 0 0.15 repeat 1 fade 0 1 0.1
make "$AMBIENCE/Wave" synth 3 brownnoise lowpass 800 fade q 1.2 3 1.6
make "$AMBIENCE/WindGust" synth 3 pinknoise bandpass 700 300 fade q 1.5 3 1.4
make "$AMBIENCE/Creak" synth 0.6 square 90-60 lowpass 900 tremolo 25 80 fade 0 0.6 0.2
make "$AMBIENCE/Drip" synth 0.06 sine 1800-900 fade 0 0.06 0.05 pad 0 0.3
make "$AMBIENCE/Crowd" synth 3 pinknoise bandpass 500 300 tremolo 4 50 fade q 0.8 3 0.8
make "$AMBIENCE/Chime" synth 1.5 sine 1046.5 sine 1568 fade 0 1.5 1.4
make "$AMBIENCE/Bark" synth 0.18 sawtooth 420-260 lowpass 1500 fade 0 0.18 0.1 pad 0 0.2 repeat 1

du -ch "$AUDIO" "$AMBIENCE" | tail -1
