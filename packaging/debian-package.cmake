# The Debian package, made by `cpack -G DEB` from what `cmake --install` puts
# under /usr (scripts/package-deb.sh runs it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crovanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Balvorn)
set(CPACK_PACKAGE_CONTACT "Balvorn <crovanta@balvorn.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image cropper: cut the edges off images and resize them")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.balvorn.example/crovanta/)
# The dependencies are those of the two programs, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended text below the summary line; CPack indents it. (No double
# quotes: they do not survive CPack's own configuration file.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Crovanta cuts a chosen number of pixels off the four edges of BMP, PNG,
JPEG and GIF images and resizes them to a new width or height, many at a
time. Every result is written into a folder 'new files' beside its
source, so the originals stay as they were.
.
The package holds the window program crovanta and the command
crovanta-batch, which runs the same batch from scripts and terminals.")

include(CPack)
