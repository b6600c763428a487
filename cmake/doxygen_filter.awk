# Doxygen's input filter for the public headers: their plain // comments are
# the reference text. The comment that opens a file describes the file; a
# comment on the lines before a declaration describes it, one after it on
# the same line too. Characters Doxygen would read as its own markup are
# escaped, so "<quorvex/...>" and "#include" stay text.
function escape(text,    out, i, c) {
    out = ""
    for (i = 1; i <= length(text); ++i) {
        c = substr(text, i, 1)
        out = out (index("\\<>&@#$%", c) ? "\\" c : c)
    }
    return out
}
FNR == 1 { opening = 1 }
opening && /^\/\// {
    if (opening == 1) print "/// \\file"
    opening = 2
    print "///" escape(substr($0, 3))
    next
}
{ opening = 0 }
/^[ \t]*\/\// {
    match($0, /^[ \t]*\/\//)
    print substr($0, 1, RLENGTH) "/" escape(substr($0, RLENGTH + 1))
    next
}
/[;,][ \t]*\/\/ / {
    match($0, /[;,][ \t]*\/\/ /)
    print substr($0, 1, RSTART + RLENGTH - 2) "/< " escape(substr($0, RSTART + RLENGTH))
    next
}
{ print }
