{
  # The test builds (the scripted platform, the Linux provider over a fixture
  # tree) are made only when the build asks for them (wv-build-addon
  # --test-builds, as the repository's prepare does): an install builds the
  # module and its query helper alone.
  'variables': {'wv_test_builds%': 0},
  'target_defaults': {
    # NODE_MODULE casts the one-argument register function to the host's
    # three-argument type; the host's extra arguments are ignored by design.
    'cflags_cc': ['-std=c++20', '-Wall', '-Wextra', '-Wno-cast-function-type'],
    # Node's common.gypi adds its own -std after this list (gnu++17 up to
    # Node 22); only ours is kept.
    'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    'include_dirs': [
      "<!(node -e \"require('nan')\")",
      "<!(node -p \"require('./frame').include\")",
    ],
    'xcode_settings': {
      'MACOSX_DEPLOYMENT_TARGET': '10.10',
      'WARNING_CFLAGS': ['-Wall', '-Wextra', '-Wno-cast-function-type'],
    },
    # Node's common.gypi sets its own macOS standard in a condition, which a
    # plain xcode setting here would lose to; target conditions apply last.
    'target_conditions': [
      ['OS=="mac"', {'xcode_settings': {'CLANG_CXX_LANGUAGE_STANDARD': 'c++20'}}],
    ],
  },
  'targets': [
    {
      'target_name': 'wv_drive_reader',
      'sources': [
        'src/bindings.cc', 'src/reader.cc', 'src/request.cc', 'src/delivery.cc',
        'src/reader_thread.cc',
      ],
      'conditions': [
        ['OS=="mac"', {
          'sources': ['src/reader_mac.mm', 'src/reader_mac_rules.cc'],
          'link_settings': {
            'libraries': [
              '$(SDKROOT)/System/Library/Frameworks/Foundation.framework',
              '$(SDKROOT)/System/Library/Frameworks/CoreFoundation.framework',
              '$(SDKROOT)/System/Library/Frameworks/DiskArbitration.framework',
            ],
          },
        }],
        ['OS=="linux"', {
          'sources': [
            'src/linux/mountinfo.cc', 'src/linux/query_route.cc',
            'src/linux/filesystem_query.cc', 'src/linux/query_helper.cc',
            'src/linux/linux_files.cc', 'src/linux/block_disk.cc', 'src/linux/volume_label.cc',
            'src/linux/mount_facts.cc', 'src/linux/reader_linux.cc',
            'src/linux/reader_linux_system.cc',
          ],
          'dependencies': ['wv_statfs_query'],
          'libraries': ['-ldl'],
        }],
      ],
    },
  ],
  'conditions': [
    ['OS=="linux"', {
      'targets': [{
        # The process in which a file system that may never answer is queried
        # (filesystem_query.h), found next to the .node files; no Node in it.
        'target_name': 'wv_statfs_query',
        'type': 'executable',
        'sources': ['src/linux/statfs_query_main.cc'],
      }],
    }],
    ['wv_test_builds==1', {
      'targets': [
        {
          # Test build: the scripted platform, standing for macOS's, instead of
          # the system's.
          'target_name': 'wv_drive_reader_scripted',
          'sources': [
            'src/bindings.cc', 'src/reader.cc', 'src/request.cc', 'src/delivery.cc',
            'src/reader_scripted.cc', 'src/reader_mac_rules.cc',
          ],
        },
      ],
    }],
    ['wv_test_builds==1 and OS=="linux"', {
      'targets': [{
        # Test build: the Linux provider over a fixture tree that the test names.
        'target_name': 'wv_drive_reader_fixture',
        'sources': [
          'src/bindings.cc', 'src/reader.cc', 'src/request.cc', 'src/delivery.cc',
          'src/reader_thread.cc', 'src/linux/mountinfo.cc', 'src/linux/query_route.cc',
          'src/linux/filesystem_query.cc', 'src/linux/query_helper.cc',
          'src/linux/linux_files.cc', 'src/linux/block_disk.cc', 'src/linux/volume_label.cc',
          'src/linux/mount_facts.cc', 'src/linux/reader_linux.cc',
          'src/linux/reader_linux_fixture.cc',
        ],
        'dependencies': ['wv_statfs_query'],
        'libraries': ['-ldl'],
      }],
    }],
  ],
}
