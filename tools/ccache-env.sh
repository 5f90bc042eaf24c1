# Sourced by the build scripts: one compiler cache for every checkout of the
# project on this machine. Paths below the checkout root are hashed relative to
# it and the build folder is not hashed, so a fresh clone in another folder
# reuses what was compiled here. The size holds both configurations (normal and
# sanitizer) of the whole engine. The precompiled test header needs the
# sloppiness settings; every test compile hashes that large header, so hashes
# are kept per file (the inode cache) and a cache hit stays a few milliseconds.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
export CCACHE_INODECACHE=1
