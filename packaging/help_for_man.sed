# Turns a program's --help into what help2man makes a man page from.
# The last line names this machine's settings file: not for the page.
/^Settings file in use:/d
# A command's description, under its name, indented as help2man takes a tagged paragraph.
/^Commands:$/,/^$/s/^    /                    /
# The lines of an example unit stay lines.
/^Keeping/,/^$/{
  /^    /G
}
