# Run by cpack twice: before it packs the files it has installed, and after
# it has made the package. What it writes has the modes the umask leaves (a
# new directory or file gets them from mkdir and open); these make them the
# same whatever the umask of the one who runs cpack.
set(rqcfg_rwxr_xr_x OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOT DEFINED CPACK_PACKAGE_FILES)
  # Before: each directory of the package is rwxr-xr-x (the files have the
  # modes the install gave them).
  file(GLOB_RECURSE rqcfg_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  set(rqcfg_directories "${CPACK_TEMPORARY_DIRECTORY}")
  foreach(rqcfg_path ${rqcfg_staged})
    if(IS_DIRECTORY "${rqcfg_path}" AND NOT IS_SYMLINK "${rqcfg_path}")
      list(APPEND rqcfg_directories "${rqcfg_path}")
    endif()
  endforeach()
  file(CHMOD ${rqcfg_directories} PERMISSIONS ${rqcfg_rwxr_xr_x})
else()
  # After: the package's own members (debian-binary, control.tar.gz,
  # data.tar.gz) are rw-r--r-- in its ar headers, as dpkg-deb writes them.
  # Perl is there wherever cpack makes this package: dpkg-shlibdeps is
  # written in it.
  foreach(rqcfg_package ${CPACK_PACKAGE_FILES})
    execute_process(COMMAND perl -e [[
        open(my $deb, "+<", $ARGV[0]) or die "$ARGV[0]: $!\n";
        binmode($deb);
        seek($deb, 8, 0);
        while (read($deb, my $header, 60) == 60) {
          my $size = substr($header, 48, 10) + 0;
          seek($deb, -20, 1);
          print $deb "100644  ";
          seek($deb, 12 + $size + $size % 2, 1);
        }
        close($deb) or die "$ARGV[0]: $!\n";
      ]] "${rqcfg_package}" RESULT_VARIABLE rqcfg_status)
    if(NOT rqcfg_status EQUAL 0)
      message(FATAL_ERROR "the modes of the members of ${rqcfg_package} were not set: ${rqcfg_status}")
    endif()
    file(CHMOD "${rqcfg_package}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endif()
