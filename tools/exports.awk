# The library's export list, read from the entry-point lists of src/routines.h, in one of the
# forms the linkers take:
#   awk -v format=gnu   -f tools/exports.awk src/routines.h   GNU ld / lld version script
#   awk -v format=macos -f tools/exports.awk src/routines.h   ld64 -exported_symbols_list
#   awk -v format=win   -f tools/exports.awk src/routines.h   Windows module-definition file
#   awk -v format=names -f tools/exports.awk src/routines.h   one name a line
# POSIX awk only: it runs while the package is built, on any platform R builds on.
/^#define ORMATHIC_PLAIN_ENTRY_POINTS\(X\)/ { block = "plain"; next }
/^#define ORMATHIC_CALL_ROUTINES\(X\)/ { block = "call"; next }
block != "" {
  line = $0
  if (match(line, /^[ \t]*X\([A-Za-z_][A-Za-z_0-9]*/)) {
    name = substr(line, RSTART, RLENGTH)
    sub(/^[ \t]*X\(/, "", name)
    if (block == "plain") plain[++n_plain] = name; else call[++n_call] = name
  }
  if (line !~ /\\[ \t]*$/) block = ""
}
END {
  if (n_plain == 0 || n_call == 0) {
    print "exports.awk: no entry-point lists found" > "/dev/stderr"
    exit 1
  }
  for (i = 1; i <= n_plain; i++) names[++n] = plain[i]
  for (i = 1; i <= n_call; i++) names[++n] = call[i]
  if (format == "gnu") {
    print "{"
    print "  global:"
    for (i = 1; i <= n; i++) print "    " names[i] ";"
    print "  local:"
    print "    *;"
    print "};"
  } else if (format == "macos") {
    for (i = 1; i <= n; i++) print "_" names[i]
  } else if (format == "win") {
    print "LIBRARY Ormathic.dll"
    print "EXPORTS"
    for (i = 1; i <= n; i++) print "  " names[i]
  } else if (format == "names") {
    for (i = 1; i <= n; i++) print names[i]
  } else {
    print "exports.awk: format must be gnu, macos, win or names" > "/dev/stderr"
    exit 2
  }
}
