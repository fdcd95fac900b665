#!/bin/sh
# Renders the SVG sources of art/ into the sprite sheets of content/Dovra (see art/README.md).
exec python3 "$(dirname "$0")/render.py" "$@"
