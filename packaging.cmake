# Installation and the Debian package: the six programs into bin/, the README
# and the pages of docs/ into the documentation directory. The package installs under the prefix the
# build was configured with, so that the connection profile path compiled into
# QEXU004 is the one the package provides for.
include(GNUInstallDirs)

set(QEX_PACKAGE_NAME qex-warehouse-toolkit)
set(QEX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QEX_PACKAGE_NAME})

install(TARGETS QEXU001 QEXU002 QEXU003 QEXU004 QEXBM01 QEXBM02 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QEX_DOC_DIR})
# The pages the README links to, beside it as in the source tree, so that its
# links lead somewhere in the installed copy too.
file(GLOB QEX_DOC_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${QEX_DOC_PAGES} DESTINATION ${QEX_DOC_DIR}/docs)

set(CPACK_PACKAGE_NAME ${QEX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Warehouse batch toolkit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "ODBC batch programs that load and maintain a data warehouse (mover, SQL runner, DDL generators, batch control)")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Warehouse batch toolkit maintainers <warehouse-toolkit@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# The libraries the programs link (the driver manager's among them) come from
# dpkg-shlibdeps; the driver manager's tools and configuration are named here,
# and the drivers are recommended: an installation needs the ones of its databases.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
set(CPACK_GENERATOR DEB)
include(CPack)
