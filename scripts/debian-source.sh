# Sourced by scripts/web-deps.sh and scripts/native-deps.sh: fetching Debian source packages and
# building each once into a cache prefix of its own. Before sourcing, set
#   cache        the cache folder (prefixes, the sources list, the unpacked sources)
#   log()        a function that prints a message to standard error
# and define build_<package> SRC PREFIX VERSION for every package to build.
#
# Sources come from the same Debian release as the machine's own apt sources, through a sources
# list of our own (deb-src lines made from the machine's deb lines), so nothing in /etc/apt changes.
# SATCHEL_APT_ETC names another folder to read the deb lines from (its sources.list and
# sources.list.d/), for a test that stands in for a machine without sources or network.

# --- the sources list ----------------------------------------------------------------------------
apt_dir=$cache/apt
apt_etc=${SATCHEL_APT_ETC:-/etc/apt}
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")

deb_src_lines() {
    # One-line sources: "deb [opts] uri suite comps" -> "deb-src ...".
    for f in "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
    done
    # deb822 sources: every stanza whose Types has "deb".
    for f in "$apt_etc"/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'function flush() {
                 if (types ~ /(^| )deb( |$)/ && uris != "" && suites != "") {
                     n = split(uris, u, " "); m = split(suites, s, " ")
                     for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                         printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[i], s[j], comps
                 }
                 types = uris = suites = comps = key = ""
             }
             /^[[:space:]]*#/ { next }
             /^[[:space:]]*$/ { flush(); next }
             { k = $1; sub(/:$/, "", k); v = $0; sub(/^[^:]*:[[:space:]]*/, "", v)
               if (k == "Types") types = v; else if (k == "URIs") uris = v; else if (k == "Suites") suites = v
               else if (k == "Components") comps = v; else if (k == "Signed-By") key = v }
             END { flush() }' "$f"
    done
}

# Lists are fetched when the sources change or none are there; a warm cache never asks the archive.
lists_ready() { ls "$apt_dir"/lists/*Sources* >/dev/null 2>&1; }
update_lists() {
    log "fetching the source package lists"
    apt-get "${apt_opts[@]}" -qq update >&2
}
# Returns non-zero when the machine has no Debian sources or the lists cannot be fetched.
sources_ready() {
    local wanted
    wanted=$(deb_src_lines | sort -u)
    [ -n "$wanted" ] || { log "no Debian sources found in $apt_etc"; return 1; }
    if [ "$(cat "$apt_dir/sources.list" 2>/dev/null)" != "$wanted" ] || ! lists_ready; then
        printf '%s\n' "$wanted" >"$apt_dir/sources.list"
        update_lists || return 1
    fi
    lists_ready
}

# "bullet" -> "3.24+dfsg-2": the version apt-get source would fetch. Remembered until the lists
# change: the native build asks at every make, and starting apt for each package would be most of
# a make that has nothing to build.
source_version() {
    local memo=$apt_dir/versions v
    if [ -f "$memo" ] && [ -n "$(find "$apt_dir/lists" -newer "$memo" -print -quit)" ]; then rm -f "$memo"; fi
    v=$(awk -v p="$1" '$1 == p { print $2; exit }' "$memo" 2>/dev/null)
    if [ -z "$v" ]; then
        v=$(apt-get "${apt_opts[@]}" -qq source --print-uris "$1" 2>/dev/null |
            awk -v p="$1" '{ f = $2; gsub(/\047/, "", f) } f ~ /\.dsc$/ { sub("^" p "_", "", f); sub(/\.dsc$/, "", f); print f; exit }')
        [ -z "$v" ] || echo "$1 $v" >>"$memo"
    fi
    echo "$v"
}

# --- one package ---------------------------------------------------------------------------------
# source_prefix PKG [KEY]: sets `version` and `prefix`, the cache folder the package's build lands
# in. The prefix is keyed by the source version and by the recipe (build_PKG, plus KEY for what
# the recipe reads from outside itself), so a changed recipe rebuilds. Returns 2 when the archive
# lists no source of the package.
source_prefix() {
    version=$(source_version "$1")
    if [ -z "$version" ]; then update_lists || true; version=$(source_version "$1"); fi
    [ -n "$version" ] || { log "$1: no source package in the archive"; return 2; }
    prefix=$cache/$1-$version-$( { declare -f "build_$1"; printf '%s' "${2:-}"; } | sha1sum | cut -c1-8)
}

# source_fetch PKG: after source_prefix, unpacks the source into a fresh folder and sets `src` to
# it; returns 1 when it cannot. When the archive lists the source but answers "not found" for its
# files, that is a "no", not a time-out, and it is remembered (SATCHEL_SOURCE_RETRY=1 asks again);
# a network that is down is not.
source_fetch() {
    if [ -f "$prefix.unavailable" ] && [ -z "${SATCHEL_SOURCE_RETRY:-${SATCHEL_WEB_RETRY:-}}" ]; then
        log "$1 $version: its source files were not to be had before (SATCHEL_SOURCE_RETRY=1 tries again)"
        return 1
    fi
    local work=$cache/src/$1-$version
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    if ! (cd "$work" && apt-get "${apt_opts[@]}" -qq source "$1" 2>"$work.err" >&2); then
        cat "$work.err" >&2
        if grep -q ' 404 ' "$work.err"; then
            log "$1 $version: the archive does not serve its source files"
            touch "$prefix.unavailable"
        else
            log "$1 $version: its source files cannot be fetched"
        fi
        rm -rf "$work" "$work.err"
        return 1
    fi
    rm -f "$work.err"
    rm -f "$prefix.unavailable"
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
}

# source_build PKG SRC PREFIX VERSION: runs the recipe, marks the prefix built, drops the source.
source_build() {
    local start=$SECONDS
    rm -rf "$3"
    "build_$1" "$2" "$3" "${4%%[-+]*}"
    touch "$3/.built"
    rm -rf "$(dirname "$2")"
    log "$1 $4: done in $((SECONDS - start)) s"
}
