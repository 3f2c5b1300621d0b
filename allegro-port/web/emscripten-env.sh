# Sourced: the environment Debian's emscripten needs here. It finds its
# JavaScript modules (acorn) under /usr/share/nodejs, where Debian's node
# would look by itself but a node from elsewhere on PATH does not.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
