# Writes tintara-batch's manual page around the text of its --help, so that the page lists every
# option and column the program has. Called with PROGRAM, OUT, VERSION and SAMPLE (the sample's
# folder, or the stand-in that installing replaces with it).
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# Backslashes and hyphens as troff wants them; a line that begins with a dot or a quote would be
# read as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
set(sample "${SAMPLE}")
file(WRITE ${OUT}.part ".TH TINTARA-BATCH 1 \"2026-12-13\" \"Tintara ${VERSION}\" \"User Commands\"
.SH NAME
tintara\\-batch \\- Tintara's colour analysis over many pictures
.SH SYNOPSIS
.B tintara\\-batch
.B \\-\\-method\\-setup
.I FILE
.RI [ options ]
.IR PICTURE ...
.SH DESCRIPTION
The text below is what
.B tintara\\-batch \\-\\-help
prints.
.PP
.nf
${help}
.fi
.SH EXAMPLE
The installed sample: detection finds the nuclei, and the setup file sorts them into strong
brown, weak brown and blue.
.PP
.nf
tintara\\-batch \\-\\-method\\-setup ${sample}/brown\\-blue.ini \\e
    \\-\\-detect\\-setup ${sample}/detect\\-nuclei.ini \\e
    \\-\\-targets detect \\-\\-annotate jpg \\-\\-out results \\e
    ${sample}/stained\\-nuclei.bmp
.fi
.SH SEE ALSO
.BR tintara (1)
")
file(RENAME ${OUT}.part ${OUT})
