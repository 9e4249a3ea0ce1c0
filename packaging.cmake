# Installation and the Debian package: the six programs into bin/, their
# manual pages, the SQL scripts that create the toolkit's tables, the guide
# (README.md and docs/*.md), the copyright and changelog into the
# documentation directory, and a sample connection profile of QEXU004
# where QEXU004 reads it. The package installs under the prefix the build
# was configured with, so that the connection profile path compiled into
# QEXU004 is the one the package provides for: a package for Debian is
# configured with the prefix /usr (scripts/build_package.sh), whose
# profile is /etc/qex/qexu004.profile.

# Directories as Debian wants them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS QEXU001 QEXU002 QEXU003 QEXU004 QEXBM01 QEXBM02 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QEX_DOC_DIR})
# Every page of the guide, so that a new one follows; docs/incoming holds
# texts still to be folded into the pages.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${QEX_DOC_DIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "incoming" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/sql/ DESTINATION ${QEX_SQL_DIR})

# The changelog gzipped as Debian keeps it (-n: the same bytes on every build).
set(QEX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${QEX_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND ${QEX_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${QEX_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${QEX_CHANGELOG_GZ} DESTINATION ${QEX_DOC_DIR})

# The sample profile holds no password; an installation fills in its own,
# which a later installation must not overwrite (the package marks it a
# configuration file, which dpkg keeps).
configure_file(${PROJECT_SOURCE_DIR}/packaging/qexu004.profile.in ${CMAKE_BINARY_DIR}/packaging/qexu004.profile @ONLY)
install(CODE "
  if(EXISTS \"\$ENV{DESTDIR}${QEX_QEXU004_PROFILE}\")
    message(STATUS \"Kept: \$ENV{DESTDIR}${QEX_QEXU004_PROFILE}\")
  else()
    file(INSTALL DESTINATION \"${QEX_PROFILE_DIR}\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES \"${CMAKE_BINARY_DIR}/packaging/qexu004.profile\")
  endif()")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${QEX_QEXU004_PROFILE}\n")

set(CPACK_PACKAGE_NAME ${QEX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Warehouse batch toolkit")
# The package's synopsis (at most 80 characters), and the text below it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ODBC batch programs that load and maintain a data warehouse")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Six command-line batch programs, started by an operator or a scheduler,
that load a data warehouse on SQLite, PostgreSQL or MariaDB through ODBC:
QEXU001 moves table data through delimited work files, QEXU002 runs SQL
scripts, QEXU003 and QEXU004 write table and view scripts from metadata
tables, QEXBM01 and QEXBM02 open and close numbered batches. Each reports
numbered messages and can record its counts in an audit table; the
scripts that create those tables ship with the package.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The profile's absolute path lands in the package, not on the build machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Warehouse batch toolkit maintainers <warehouse-toolkit@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# The libraries the programs link (the driver manager's among them) come from
# dpkg-shlibdeps; the driver manager's tools and configuration are named here,
# and the drivers are recommended: an installation needs the ones of its databases.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
